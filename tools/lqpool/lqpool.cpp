// lqpool: shows the main window in step 3 with the image pool holding the given pictures. With
// --area W H (cm) the pool compares every picture with an image area of that frame (the fit
// marks); with --grab the crop pan window is shown over the first picture, its crop the
// automatic cut to a square, panned to the middle. The program runs until it is closed.
//   lqpool [--area W H] [--grab] picture...
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cstdio>

#include "imaging/LQDib.h"
#include "model/LQImageFit.h"
#include "model/LQOptions.h"
#include "shell/Main.h"
#include "shell/UPImage.h"
#include "shell/UPImageLayout.h"
#include "view/LQGrabWin.h"

namespace {

// One image area as the layout's current area, nothing more.
struct TOneArea : TPoolLayoutLink {
    bool HasLayout() const override { return true; }
    const TLQTemplateArea* CurrentArea() const override { return &area; }
    std::vector<TLQTemplateArea*> ImageHolders() override { return {&area}; }
    void ReleaseImage(TLQTemplateArea& holder) override { holder.SetImage({}); }
    void AssignImage(TLQImageRef, QPoint) override {}
    void SetBackground(TLQImageRef, bool) override {}
    TLQTemplateArea area;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    TOneArea layout;
    bool area = false, grab = false;
    if (args.size() >= 3 && args[0] == QLatin1String("--area")) {
        layout.area.CellWidth = args[1].toFloat();
        layout.area.CellHeight = args[2].toFloat();
        area = true;
        args = args.mid(3);
    }
    if (!args.isEmpty() && args[0] == QLatin1String("--grab")) {
        grab = true;
        args.removeFirst();
    }
    if (!LoadProgramLanguage({})) return 1;
    Options().PoolGridCols = 2;  // wide enough cells for the size captions
    TMainForm form;
    TPImagesForm* pool = form.InstallImagePool();
    if (area) pool->SetLayoutLink(&layout);
    form.setGeometry(0, 0, 1240, 900);
    form.show();
    form.SetCurrentStep(3);
    for (const QString& file : args) pool->AddImageFromFile(file, false);
    form.UpdateCommands();

    QWidget panel;
    if (grab && pool->PoolCount() > 0) {
        TLQImageRef image(pool->PoolImage(0));
        const std::shared_ptr<TLQDib> dib = image->Dib();
        const QRect cut = AutomaticCut(dib->Width(), dib->Height(), double(dib->Width()) / dib->Height(), 1.0);
        TLQCrop crop = CropOfCut(cut);
        crop.Left = (dib->Width() - crop.Width) / 2;  // panned to the middle
        panel.setWindowTitle(QStringLiteral("Ausschnitt verschieben"));
        auto* column = new QVBoxLayout(&panel);
        auto* grabWin = new TLQGrabWin(&panel);
        grabWin->setFixedSize(240, 240);
        grabWin->SetImage(image);
        grabWin->SetCrop(crop);
        auto* text = new QLabel(&panel);
        const auto show = [grabWin, text] {
            const TLQCrop c = grabWin->Crop();
            text->setText(QStringLiteral("Ausschnitt: (%1 x %2) %3 x %4").arg(c.Left).arg(c.Top).arg(c.Width).arg(c.Height));
        };
        grabWin->OnCropChanged = show;
        show();
        column->addWidget(grabWin);
        column->addWidget(text);
        panel.move(form.x() + 120, form.y() + 160);
        panel.show();
    }
    return app.exec();
}
