/*
 * Builds the startup splash window and the information box. The splash keeps no child labels: each
 * paint draws its picture, the program title and the version text, so all three keep their places
 * in the fixed window size. The information box stacks an icon, the name with version, a one-line
 * description and an OK button.
 */
#include "shell/Splash.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include "shell/LQIcons.h"
#include "shell/LQLangForm.h"
#include "shell/Main.h"

namespace {
// The splash window's fixed size; the SVG picture is stretched over this whole rectangle, and the
// title and version bands below are measured in it.
constexpr QSize kPictureSize(420, 260);
const QString kSplashPicture = QStringLiteral(":/lumquil/icons/splash.svg");
}  // namespace

// The "Build: " prefix is added once here, so VersionText answers the same text that is painted.
TSplashDlg::TSplashDlg(const QString& version, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), FVersion(QStringLiteral("Build: ") + version) {
    InitShellResources();
    setObjectName(QStringLiteral("SplashDlg"));
    setWindowTitle(kApplicationTitle);
    setFixedSize(kPictureSize);
    // Centred on the available area of the primary screen; without a primary screen the window
    // keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TSplashDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The SVG is parsed again on every paint and scaled to the whole window.
    QSvgRenderer(kSplashPicture).render(&p, rect());
    QFont title = font();
    title.setPointSize(20);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(0x2f, 0x5f, 0x9e));
    p.drawText(QRect(0, 176, width(), 40), Qt::AlignCenter, kApplicationTitle);
    p.setFont(font());
    p.setPen(Qt::darkGray);
    // The version band is one text line high and ends 6 pixels above the bottom edge; with the 260
    // pixel height and a 16 pixel line it spans y 238 to 254.
    const int h = fontMetrics().height();
    p.drawText(QRect(0, height() - 6 - h, width(), h), Qt::AlignHCenter | Qt::AlignBottom, FVersion);
}

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("Info"));
    // Tag 225 on the box and 226 on the description are the language tags; the name label carries
    // none.
    setProperty(kTagProperty, 225);
    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(48, 48));
    auto* name = new QLabel(QStringLiteral("<b>%1</b><br>Version %2").arg(kMainCaption, QApplication::applicationVersion()), this);
    name->setObjectName(QStringLiteral("ProductName"));
    auto* text = new QLabel(QStringLiteral("Fotolayouts zusammenstellen und drucken."), this);
    text->setObjectName(QStringLiteral("Comments"));
    text->setProperty(kTagProperty, 226);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(name, 0, Qt::AlignHCenter);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addWidget(buttons);
}
