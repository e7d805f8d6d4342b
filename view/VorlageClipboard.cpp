// Copying and pasting areas through the clipboard, in the program's own format (the area
// records of BereichClip.cpp under a private MIME type). Within the program a paste also
// takes over the very images of the copied areas, so that an image without a file (scanned,
// pasted, not saved yet) is not lost on the way; from elsewhere only the file names come.
#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

#include "view/Bereich.h"
#include "view/Rahmen.h"
#include "view/Vorlage.h"

namespace {

const QString kAreasMime = QStringLiteral("application/x-lumquil-areas");
// Marks the copy this process made last, to find its images again.
const QString kCopyMarkMime = QStringLiteral("application/x-lumquil-areas-copy");

struct TCopiedImages {
    QByteArray Mark;
    std::vector<TLQImageRef> Images;  // one per copied area, in record order (may be empty)
};

TCopiedImages& copiedImages() {
    static TCopiedImages copied;
    return copied;
}

// The images are held while the clipboard holds the copy, and let go when anything else
// replaces it.
void forgetImagesWhenReplaced(QClipboard* board) {
    static bool watching = false;
    if (watching) return;
    watching = true;
    QObject::connect(board, &QClipboard::dataChanged, [board] {
        TCopiedImages& copied = copiedImages();
        const QMimeData* data = board->mimeData();
        if (!data || data->data(kCopyMarkMime) != copied.Mark) copied.Images.clear();
    });
}

QClipboard* clipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

}  // namespace

TClipboardOffer ClipboardOffer() {
    static TClipboardOffer offer;
    static bool known = false;
    static QPointer<QClipboard> watched;  // the application's clipboard (a new application, a new one)
    QClipboard* board = clipboard();
    if (!board) return {};
    if (watched != board) {
        watched = board;
        known = false;
        QObject::connect(board, &QClipboard::dataChanged, [] { known = false; });
    }
    if (!known) {
        const QMimeData* data = board->mimeData();
        offer.Image = data && data->hasImage();
        offer.Areas = data && data->hasFormat(kAreasMime);
        known = true;
    }
    return offer;
}

void TVorlage::CopySelected() {
    QClipboard* board = clipboard();
    if (!board || !FTemplate || !FSelector->Attached()) return;
    // In the template's order, so that pasted areas stack as the copied ones did.
    std::vector<const TBereich*> areas;
    std::vector<TLQImageRef> images;
    for (const auto& area : FTemplate->Areas) {
        const TBereich* control = ControlOf(area.get());
        if (!control || !FSelector->IsSelected(control)) continue;
        areas.push_back(control);
        images.push_back(area->ImageRef());
    }
    static int copies = 0;
    forgetImagesWhenReplaced(board);
    TCopiedImages& copied = copiedImages();
    copied.Mark = QStringLiteral("%1:%2").arg(QCoreApplication::applicationPid()).arg(++copies).toLatin1();
    copied.Images = std::move(images);
    auto* data = new QMimeData;
    data->setData(kAreasMime, WriteAreaRecords(areas));
    data->setData(kCopyMarkMime, copied.Mark);
    board->setMimeData(data);
}

bool TVorlage::CanPaste() const { return FTemplate && ClipboardOffer().Areas; }

bool TVorlage::Paste() {
    // Read afresh: what enabled the command may be older than the clipboard's contents.
    const QClipboard* board = clipboard();
    const QMimeData* data = board ? board->mimeData() : nullptr;
    if (!FTemplate || !data || !data->hasFormat(kAreasMime)) return false;
    const TCopiedImages& copied = copiedImages();
    const bool ours = !copied.Mark.isEmpty() && data->data(kCopyMarkMime) == copied.Mark;
    // With the pointer over the view the first area lands at the pointer.
    std::optional<QPointF> target;
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    if (rect().contains(pointer) && PixelsPerCmX() > 0 && PixelsPerCmY() > 0)
        target = QPointF(pointer.x() / PixelsPerCmX(), pointer.y() / PixelsPerCmY());
    return PasteAreas(data->data(kAreasMime), target, ours ? copied.Images : std::vector<TLQImageRef>());
}

bool TVorlage::PasteBytes(const QByteArray& bytes, std::optional<QPointF> target) { return PasteAreas(bytes, target, {}); }

bool TVorlage::PasteAreas(const QByteArray& bytes, std::optional<QPointF> target, const std::vector<TLQImageRef>& images) {
    if (!FTemplate) return false;
    std::vector<std::unique_ptr<TLQTemplateArea>> areas;
    if (!ReadAreaRecords(bytes, *FTemplate, areas)) return false;
    PushUndo();
    FSelector->Clear();
    const float dx = target ? float(target->x()) - areas.front()->Left : 0.5f;
    const float dy = target ? float(target->y()) - areas.front()->Top : 0.5f;
    std::vector<TBereich*> pasted;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        TLQTemplateArea& a = *areas[i];
        a.Left += dx;
        a.Top += dy;
        // Only the first area of a template is its background: a pasted one is an area.
        if (a.IsBackground()) a.Name = QStringLiteral("NewAreaX");
        const TLQImageRef& own = i < images.size() ? images[i] : TLQImageRef();
        if (own && a.IsImageArea() && (!a.Image() || a.Image()->FileName == own->FileName)) a.SetImage(own);
        FTemplate->Areas.push_back(std::move(areas[i]));
        pasted.push_back(&AddControl(a));
    }
    for (TBereich* control : pasted) {
        TLQTemplateArea& a = control->TmplArea();
        // A number another area has already goes to the next free one, and the pasted texts
        // that quoted the old number follow.
        const bool taken = a.IsImageArea() && a.AreaNumber > 0 &&
                           std::any_of(FAreaControls.begin(), FAreaControls.end(), [&](const auto& other) {
                               return other.get() != control && other->TmplArea().AreaNumber == a.AreaNumber;
                           });
        if (taken) {
            const int old = a.AreaNumber;
            a.AreaNumber = NextAreaNumber();
            for (TBereich* text : pasted)
                if (text->IsTextArea() && !text->IsImageArea()) text->RenumberPlaceholders(old, a.AreaNumber);
        }
    }
    for (TBereich* control : pasted) {
        control->UpdateBounds(1);
        FSelector->Select(control, false);
    }
    Change(lqchange::AreasPasted);
    return true;
}
