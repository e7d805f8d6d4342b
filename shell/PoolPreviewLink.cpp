/*
 * Adapts the layout preview to the image pool's TPoolLayoutLink interface, and gives the preview
 * three callbacks into the pool. Each side holds the other through a QPointer. Once the other
 * window is gone, a call does nothing or answers empty. The adapter is created as a child of the
 * pool, so it goes when the pool does.
 */
#include "shell/PoolPreviewLink.h"

#include <QObject>
#include <QPointer>

#include "shell/ULPrev.h"
#include "shell/UPImage.h"
#include "shell/UPImageLayout.h"
#include "view/Bereich.h"

namespace {

class TPreviewPoolLink final : public QObject, public TPoolLayoutLink {
public:
    TPreviewPoolLink(TPImagesForm& pool, TLPreviewForm& preview) : QObject(&pool), FPreview(&preview) {}

    // No layout while the preview is gone or holds no template; the other members check this
    // before reaching the template.
    bool HasLayout() const override { return FPreview && FPreview->Preview().HasTemplate(); }
    const TLQTemplateArea* CurrentArea() const override {
        const TBereich* area = FPreview ? FPreview->CurrentArea() : nullptr;
        return area ? &area->TmplArea() : nullptr;
    }
    // Collects the template's image and background areas in template order; the list is empty
    // without a layout.
    std::vector<TLQTemplateArea*> ImageHolders() override {
        std::vector<TLQTemplateArea*> holders;
        if (!HasLayout()) return holders;
        for (const auto& area : FPreview->Preview().Template().Areas)
            if (area->IsImageArea() || area->IsBackground()) holders.push_back(area.get());
        return holders;
    }
    // Clears the picture of the holder's view control when the preview has one, then repaints the
    // preview either way.
    void ReleaseImage(TLQTemplateArea& holder) override {
        if (!HasLayout()) return;
        if (TBereich* control = FPreview->Preview().ControlOf(&holder)) control->SetImage({});
        FPreview->Preview().update();
    }
    // The drop point is not used.
    void AssignImage(TLQImageRef image, QPoint) override {
        // Into the current image area and on from there, with the automatic cut.
        TBereich* area = FPreview ? FPreview->CurrentArea() : nullptr;
        // Only an image area that is the preview's current area takes the picture; a null image or
        // any other area leaves everything unchanged.
        if (!image || !area || !area->IsImageArea()) return;
        FPreview->FillAreasFrom(*area, {std::move(image)});
    }
    void SetBackground(TLQImageRef image, bool tiled) override {
        if (FPreview) FPreview->SetImageAsBackground(std::move(image), tiled);
    }

private:
    QPointer<TLPreviewForm> FPreview;
};

}  // namespace

void ConnectPoolAndPreview(TPImagesForm& pool, TLPreviewForm& preview) {
    pool.SetLayoutLink(new TPreviewPoolLink(pool, preview));
    QPointer<TPImagesForm> p(&pool);
    // The pictures of the pool's running drag; a drop that arrives after the drag's own loop
    // ended (some platforms deliver it so) takes the marked pictures it was made of.
    preview.Link.MarkedImages = [p] {
        // Once the pool is gone, a drop carries no pictures.
        if (!p) return std::vector<TLQImageRef>{};
        std::vector<TLQImageRef> dragged = p->DraggedImages();
        return dragged.empty() ? p->MarkedImages() : dragged;
    };
    preview.Link.ResolveAreaImage = [p](TLQTemplateArea& area) {
        // Resolving and repainting are skipped once the pool is gone.
        if (p) p->ResolveAreaImage(area);
    };
    preview.Link.RepaintPool = [p] {
        if (p) p->Relayout();
    };
}
