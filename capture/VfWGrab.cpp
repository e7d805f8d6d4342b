/*
 * Builds the digitizer dialog around a TEnhAVICap video widget, a small information window shown
 * during slow steps, and the source selection dialog. Each button handler connects, freezes, grabs
 * or hands a frame to the image sink, and then calls FormResize. FormResize lays out the panel,
 * the settings bar and the centred picture, and enables buttons from the connection state and the
 * sink. Settings are stored in a group as "0"/"1" flags and decimal numbers, and missing or
 * out-of-range values keep their defaults. A lost device reaches deviceLost through the video
 * widget's OnDeviceLost callback, which the destructor clears.
 */
#include "capture/VfWGrab.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "capture/EnhAVICap.h"
#include "imaging/LQDib.h"
#include "lang/LQLang.h"
#include "model/LQMeasures.h"
#include "platform/MessageSink.h"

namespace {

// Height of the control panel strip; FormResize subtracts it from the dialog height for the
// settings bar and for centring the picture.
constexpr int kPanelHeight = 40;
// Width of the settings bar; while the bar is shown, the picture is centred in the space to its
// right.
constexpr int kBarWidth = 130;

// A text of the catalog, or the built-in German one when the catalog has none.
QString text(int id, const char* german) {
    const QString t = LangString(id);
    return t.isEmpty() ? QString::fromUtf8(german) : t;
}

// The text goes out as UTF-8 through toStdString, with an empty second argument.
void message(const QString& text, lqp::MsgIcon icon) { lqp::showMessage(text.toStdString(), {}, icon); }

template <class T>
T* tagged(T* o, const char* name, int tag) {
    // Names and tags in one expression and returns the same pointer, so a widget can be created
    // inline inside addWidget or an assignment.
    o->setObjectName(QLatin1String(name));
    o->setProperty("tag", tag);
    return o;
}

// A setting "0"/"1", or `fallback` when missing or anything else.
bool readFlag(QSettings& file, const char* key, bool fallback, int& found) {
    const QString v = file.value(QLatin1String(key)).toString();
    // Only exactly "0" or "1" counts; "true", "" or " 1" give the fallback and do not add to
    // found.
    if (v != QLatin1String("0") && v != QLatin1String("1")) return fallback;
    ++found;
    return v == QLatin1String("1");
}

int readNumber(QSettings& file, const char* key, int fallback, int low, int high, int& found) {
    bool ok = false;
    // Empty or non-numeric text fails toInt; a VidWidth of "20000" is above the high limit of
    // 8192, so it yields the fallback 736 and found stays unchanged.
    const int v = file.value(QLatin1String(key)).toString().toInt(&ok);
    if (!ok || v < low || v > high) return fallback;
    ++found;
    return v;
}

}  // namespace

// ---- information form ------------------------------------------------------------------------

TLQInfoForm::TLQInfoForm(QWidget* parent) : QWidget(parent, Qt::Tool), FLabel(new QLabel(this)) {
    // A Qt::Tool window, so it floats above the dialog that owns it.
    setObjectName(QStringLiteral("InfoForm"));
    setWindowTitle(QStringLiteral("Information"));
    setProperty("tag", 263);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FLabel);
}

void TLQInfoForm::ShowText(const QString& text) {
    FLabel->setText(text);
    // Raised after show, so it comes to the front even when it was already visible behind the
    // dialog.
    show();
    raise();
    repaint();  // the slow step follows at once, before the event loop runs again
}

QString TLQInfoForm::Text() const { return FLabel->text(); }

// ---- source selection ------------------------------------------------------------------------

TVfWSelectDlg::TVfWSelectDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("VfWSelectDlg"));
    setWindowTitle(text(1285, "Videoquelle auswählen"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tagged(new QLabel(QStringLiteral("Video für Windows Version:"), this), "VersionLabel", 264));
    VersionEdit = new QLineEdit(this);
    VersionEdit->setObjectName(QStringLiteral("VersionEdit"));
    VersionEdit->setReadOnly(true);
    layout->addWidget(VersionEdit);
    layout->addWidget(tagged(new QLabel(QStringLiteral("Installierte Videoquellen:"), this), "SourcesLabel", 265));
    SourceList = new QListWidget(this);
    SourceList->setObjectName(QStringLiteral("SourceList"));
    layout->addWidget(SourceList);
    auto* buttons = new QHBoxLayout;
    SelectBtn = tagged(new QPushButton(QStringLiteral("Auswahl"), this), "SelectBtn", 266);
    CancelBtn = tagged(new QPushButton(QStringLiteral("Abbrechen"), this), "CancelBtn", 267);
    SelectBtn->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(SelectBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(SelectBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // A double click on a source accepts the dialog, the same as the Auswahl button.
    connect(SourceList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

void TVfWSelectDlg::SetVersion(const QString& version) { VersionEdit->setText(version); }

void TVfWSelectDlg::SetSources(const QStringList& devices, int current) {
    SourceList->clear();
    // Entries read "0 - name", "1 - name" and so on, so a row number equals the device index and
    // Selected maps straight back to it.
    for (int i = 0; i < devices.size(); ++i) SourceList->addItem(QStringLiteral("%1 - %2").arg(i).arg(devices[i]));
    // A `current` of -1 leaves no row selected, and Selected then stays -1 unless the user picks a
    // row.
    SourceList->setCurrentRow(current);
}

// -1 when no row is current; SelectSourceClick ignores an accept in that state.
int TVfWSelectDlg::Selected() const { return SourceList->currentRow(); }

// ---- digitizer dialog ------------------------------------------------------------------------

TVfWGrabDlg::TVfWGrabDlg(QWidget* parent, std::unique_ptr<TLQFrameSource> source) : TVideoModule(parent) {
    setObjectName(QStringLiteral("VfWGrabDlg"));
    setWindowTitle(QStringLiteral("Video-Schnittstelle"));
    setProperty("tag", 251);

    // The sunken frame that FormResize places 2 px around the connected picture.
    FBevel = new QFrame(this);
    FBevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    FBevel->setLineWidth(2);
    // The video widget receives ownership of the frame source.
    video = new TEnhAVICap(this, std::move(source));
    video->setObjectName(QStringLiteral("video"));
    // Matches the defaults 736 × 552 that ReadSettings uses for VidWidth and VidHeight.
    video->resize(736, 552);
    // The lambda captures this; the destructor clears it because the video child is destroyed only
    // after this dialog's destructor body has run.
    video->OnDeviceLost = [this](const QString& reason) { deviceLost(reason); };

    FControlPanel = new QFrame(this);
    FControlPanel->setObjectName(QStringLiteral("ControlPanel"));
    FControlPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    FControlPanel->setAutoFillBackground(true);
    DoneBtn = tagged(new QPushButton(QStringLiteral("&Fertig"), FControlPanel), "DoneBtn", 252);
    PauseBtn = new QPushButton(text(1281, "&Pause"), FControlPanel);
    PauseBtn->setObjectName(QStringLiteral("PauseBtn"));
    TakeBtn = tagged(new QPushButton(QStringLiteral("Über&nehmen"), FControlPanel), "TakeBtn", 253);
    SettingsBtn = tagged(new QToolButton(FControlPanel), "SettingsBtn", 254);
    SettingsBtn->setText(QStringLiteral("Ein&stellungen"));
    SettingsBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A right click on the panel offers the two actions that move the panel to the top or the
    // bottom.
    FControlPanel->setContextMenuPolicy(Qt::ActionsContextMenu);
    PanelTopItem = tagged(new QAction(QStringLiteral("Kontrollleiste oben"), FControlPanel), "PanelTopItem", 261);
    PanelBottomItem = tagged(new QAction(QStringLiteral("Kontrolleiste unten"), FControlPanel), "PanelBottomItem", 262);
    FControlPanel->addActions({PanelTopItem, PanelBottomItem});

    FSettingsBar = new QFrame(this);
    FSettingsBar->setObjectName(QStringLiteral("SettingsBar"));
    FSettingsBar->setFrameStyle(QFrame::Panel | QFrame::Raised);
    FSettingsBar->setAutoFillBackground(true);
    auto* bar = new QVBoxLayout(FSettingsBar);
    ConnectBtn = new QPushButton(text(1277, "Verbinden"), FSettingsBar);
    ConnectBtn->setObjectName(QStringLiteral("ConnectBtn"));
    SourceBtn = tagged(new QPushButton(QStringLiteral("Quelle..."), FSettingsBar), "SourceBtn", 255);
    DisplayBtn = tagged(new QPushButton(QStringLiteral("Anzeige"), FSettingsBar), "DisplayBtn", 256);
    FormatBtn = tagged(new QPushButton(QStringLiteral("Format"), FSettingsBar), "FormatBtn", 257);
    SourceDlgBtn = tagged(new QPushButton(QStringLiteral("Source"), FSettingsBar), "SourceDlgBtn", 258);
    OverlayRadio = tagged(new QRadioButton(QStringLiteral("Overlay"), FSettingsBar), "OverlayRadio", 259);
    PreviewRadio = tagged(new QRadioButton(QStringLiteral("Preview"), FSettingsBar), "PreviewRadio", 260);
    for (QWidget* w : std::initializer_list<QWidget*>{ConnectBtn, SourceBtn, DisplayBtn, FormatBtn, SourceDlgBtn,
                                                      OverlayRadio, PreviewRadio})
        bar->addWidget(w);
    bar->addStretch();
    // FormResize sets the bar's visibility from FShowBar anyway; hiding it here keeps it out of
    // view before the first layout.
    FSettingsBar->hide();

    Info = new TLQInfoForm(this);

    // Created with "Overlay" checked (shown as a preview once connected), not frozen.
    OverlayRadio->setChecked(true);
    video->ConnectAs = TEACConnectAs::caOverlay;

    connect(DoneBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(PauseBtn, &QPushButton::clicked, this, &TVfWGrabDlg::PauseClick);
    connect(TakeBtn, &QPushButton::clicked, this, &TVfWGrabDlg::TakeClick);
    connect(SettingsBtn, &QToolButton::clicked, this, [this] { showSettingsBar(!FShowBar); });
    connect(PanelTopItem, &QAction::triggered, this, [this] { FPanelTop = true; FormResize(); });
    connect(PanelBottomItem, &QAction::triggered, this, [this] { FPanelTop = false; FormResize(); });
    connect(ConnectBtn, &QPushButton::clicked, this, &TVfWGrabDlg::ConnectClick);
    connect(SourceBtn, &QPushButton::clicked, this, &TVfWGrabDlg::SelectSourceClick);
    // A driver dialog can change the frame size, so each of these three buttons lays the dialog
    // out again afterwards.
    connect(DisplayBtn, &QPushButton::clicked, this, [this] { video->DlgVideoDisplay(); FormResize(); });
    connect(FormatBtn, &QPushButton::clicked, this, [this] { video->DlgVideoFormat(); FormResize(); });
    connect(SourceDlgBtn, &QPushButton::clicked, this, [this] { video->DlgVideoSource(); FormResize(); });
    // Both radios use one handler, which reads which of the two is checked.
    connect(OverlayRadio, &QRadioButton::clicked, this, [this] { switchCheckedModeOn(); });
    connect(PreviewRadio, &QRadioButton::clicked, this, [this] { switchCheckedModeOn(); });
    // X acts only while Pause is enabled, which means connected and not inside TakeClick.
    auto* x = new QShortcut(QKeySequence(Qt::Key_X), this);
    connect(x, &QShortcut::activated, this, [this] {
        if (PauseBtn->isEnabled()) PauseClick();
    });
    resize(800, 640);
    // Places the children before the first show.
    FormResize();
}

TVfWGrabDlg::~TVfWGrabDlg() { video->OnDeviceLost = nullptr; }

void TVfWGrabDlg::SetImageSink(TLQImageSink* sink) {
    // The Take button depends on the sink, so the layout pass updates its enabled state.
    FSink = sink;
    FormResize();
}

int TVfWGrabDlg::ReadSettings(QSettings& file, const QString& section) {
    int found = 0;
    // The keys that follow are relative to group `section` until endGroup.
    file.beginGroup(section);
    const bool preview = readFlag(file, "VidPreviewOpt", false, found);
    const bool overlay = readFlag(file, "VidOverlayOpt", true, found);
    (preview || !overlay ? PreviewRadio : OverlayRadio)->setChecked(true);
    const int w = readNumber(file, "VidWidth", 736, 16, 8192, found);
    const int h = readNumber(file, "VidHeight", 552, 16, 8192, found);
    // While connected, FormResize sizes the video to the frame, so a stored size applies only when
    // disconnected.
    if (!video->Connected()) video->resize(w, h);
    // The range allows -1, which makes ConnectClick do nothing until a source is chosen.
    FSourceIndex = readNumber(file, "VidSourceOpt", 0, -1, 9, found);
    FShowBar = readFlag(file, "VideoShowBar", false, found);
    readFlag(file, "VideoNoRedraw", false, found);  // read for completeness; always used as off
    readFlag(file, "VideoNoResize", false, found);
    file.endGroup();
    // Applies the FShowBar that was just read, together with the rest of the layout.
    FormResize();
    return found;
}

int TVfWGrabDlg::WriteSettings(QSettings& file, const QString& section) {
    // Writes the same "0"/"1" strings that readFlag accepts.
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    file.beginGroup(section);
    file.setValue(QStringLiteral("VidPreviewOpt"), flag(PreviewRadio->isChecked()));
    file.setValue(QStringLiteral("VidOverlayOpt"), flag(OverlayRadio->isChecked()));
    file.setValue(QStringLiteral("VidWidth"), QString::number(video->width()));
    file.setValue(QStringLiteral("VidHeight"), QString::number(video->height()));
    file.setValue(QStringLiteral("VidSourceOpt"), QString::number(FSourceIndex));
    file.setValue(QStringLiteral("VideoShowBar"), flag(FShowBar));
    file.setValue(QStringLiteral("VideoNoRedraw"), flag(false));
    file.setValue(QStringLiteral("VideoNoResize"), flag(false));
    file.endGroup();
    // Counts the eight keys written above.
    return 8;
}

bool TVfWGrabDlg::Execute(int) {
    // Without any device the dialog is never shown.
    if (video->DriverList().isEmpty()) {
        message(LangString(1284), lqp::MsgIcon::Information);
        return false;
    }
    // Fills the available area of the primary screen; without a screen it keeps its current size.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
    return exec() == QDialog::Accepted;
}

void TVfWGrabDlg::showEvent(QShowEvent* event) {
    TVideoModule::showEvent(event);
    // Showing the dialog connects automatically. A picture left frozen from an earlier run is
    // resumed live, because PauseClick on a frozen state unfreezes.
    if (!video->Connected()) ConnectClick();
    if (FFrozen) PauseClick();
    FormResize();
}

void TVfWGrabDlg::resizeEvent(QResizeEvent* event) {
    TVideoModule::resizeEvent(event);
    FormResize();
}

void TVfWGrabDlg::showSettingsBar(bool show) {
    FShowBar = show;
    FormResize();
}

void TVfWGrabDlg::switchCheckedModeOn() {
    // PauseClick calls back here with FFrozen false, so choosing a mode while frozen resumes in
    // that mode instead of only switching.
    if (FFrozen) {
        PauseClick();  // unfreezes into the checked mode
        return;
    }
    video->ConnectAs = PreviewRadio->isChecked() ? TEACConnectAs::caPreview : TEACConnectAs::caOverlay;
    // Starts the live picture in the mode just stored in ConnectAs.
    video->SetPreview(true);
}

void TVfWGrabDlg::ConnectClick() {
    if (video->Connected()) {
        // Disconnecting also drops a freeze, so Pause is not left showing "Weiter" with nothing
        // frozen.
        video->Disconnect();
        FFrozen = false;
        PauseBtn->setText(text(1281, "&Pause"));
    } else if (FSourceIndex != -1) {
        // Connect blocks, so the information window stays up for its duration and is hidden
        // whatever the result.
        Info->ShowText(LangString(1279));
        const bool ok = video->Connect(FSourceIndex);
        Info->hide();
        if (ok) {
            // Linux has no overlay: a checked "Overlay" turns into "Preview".
            if (!video->HasOverlay() && OverlayRadio->isChecked()) PreviewRadio->setChecked(true);
            switchCheckedModeOn();
        } else {
            // The device's error text follows catalog text 1280 on its own line.
            message(LangString(1280) + QLatin1Char('\n') + video->ErrorText(), lqp::MsgIcon::Error);
        }
    }
    FormResize();
}

void TVfWGrabDlg::SelectSourceClick() {
    TVfWSelectDlg select(this);
    select.SetVersion(video->Version());
    select.SetSources(video->DriverList(), FSourceIndex);
    // An accept with no row selected changes nothing.
    if (select.exec() == QDialog::Accepted && select.Selected() >= 0) {
        FSourceIndex = select.Selected();
        // On failure the reason is read first, then the device is disconnected, and then the
        // message is shown.
        if (!video->Setup(FSourceIndex)) {
            const QString reason = video->ErrorText();
            video->Disconnect();
            message(LangString(1280) + QLatin1Char('\n') + reason, lqp::MsgIcon::Error);
        } else {
            // A new source starts live and unfrozen.
            FFrozen = false;
            PauseBtn->setText(text(1281, "&Pause"));
            switchCheckedModeOn();
        }
    }
    FormResize();
}

// Toggles between live and frozen; "Weiter" on the button means the picture is frozen.
void TVfWGrabDlg::PauseClick() {
    if (FFrozen) {
        PauseBtn->setText(text(1281, "&Pause"));
        FFrozen = false;
        switchCheckedModeOn();
        return;
    }
    PauseBtn->setText(text(1282, "&Weiter"));
    Info->ShowText(LangString(1283));
    // Repaints are held off during GrabFrame, and the single update afterwards shows the grabbed
    // frame.
    video->setUpdatesEnabled(false);
    video->GrabFrame();
    video->setUpdatesEnabled(true);
    Info->hide();
    video->update();
    // Stays frozen only if the device is still connected after the grab; otherwise the button goes
    // back to "Pause".
    FFrozen = video->Connected();
    if (!FFrozen) PauseBtn->setText(text(1281, "&Pause"));
}

void TVfWGrabDlg::TakeClick() {
    // Both buttons stay disabled during the copy so neither can start another slow step.
    TakeBtn->setEnabled(false);
    PauseBtn->setEnabled(false);
    video->setUpdatesEnabled(false);
    Info->ShowText(LangString(1283));
    // A null frame adds nothing.
    std::unique_ptr<TLQDib> frame = video->CopyFrame();
    video->setUpdatesEnabled(true);
    Info->hide();
    if (frame && FSink) {
        // The physical size follows the working resolution, as for a scanned picture.
        const int dpi = OutputResolution();
        // Computed before the move below, because `frame` is empty once it has been handed to the
        // image.
        const float cmWidth = float(PixelsToCm(frame->Width(), dpi)), cmHeight = float(PixelsToCm(frame->Height(), dpi));
        TLQImageRef image = MakeImage(FSink->NewImageName());
        image->SetDib(std::move(frame));
        image->SetCMWidth(cmWidth);
        image->SetCMHeight(cmHeight);
        // Marks the grabbed image as unsaved.
        image->Modified = true;
        FSink->AddImage(std::move(image));
    }
    FormResize();  // enables the buttons again while connected
}

void TVfWGrabDlg::deviceLost(const QString& reason) {
    // Hides the information window in case the loss interrupted a slow step.
    Info->hide();
    FFrozen = false;
    PauseBtn->setText(text(1281, "&Pause"));
    FormResize();
    message(LangString(1920) + QLatin1Char('\n') + reason, lqp::MsgIcon::Error);
}

void TVfWGrabDlg::FormResize() {
    const int W = width(), H = height();
    const bool connected = video->Connected();
    // The panel spans the full width, 40 px high, at the top or at the bottom.
    FControlPanel->setGeometry(0, FPanelTop ? 0 : H - kPanelHeight, W, kPanelHeight);
    const int top = FPanelTop ? kPanelHeight : 0;
    const int barRight = FShowBar ? kBarWidth : 0;
    // The bar starts below the panel when the panel is at the top, and it fills the remaining
    // height.
    FSettingsBar->setGeometry(0, top, kBarWidth, H - kPanelHeight);
    FSettingsBar->setVisible(FShowBar);
    SettingsBtn->setArrowType(FShowBar ? Qt::LeftArrow : Qt::RightArrow);

    ConnectBtn->setText(connected ? text(1278, "Trennen") : text(1277, "Verbinden"));
    PauseBtn->setEnabled(connected);
    // Take also needs an image sink.
    TakeBtn->setEnabled(connected && FSink);
    SourceDlgBtn->setEnabled(connected && video->HasDlgVideoSource());
    FormatBtn->setEnabled(connected && video->HasDlgVideoFormat());
    DisplayBtn->setEnabled(connected && video->HasDlgVideoDisplay());
    // Once connected to a device without overlay, the Overlay radio cannot be chosen.
    OverlayRadio->setEnabled(!connected || video->HasOverlay());

    if (connected) {
        video->resize(video->FrameSize());
        // Centred in the space right of the settings bar (never left of it), and vertically.
        const int x = std::max(barRight + 2, barRight + (W - barRight - video->width()) / 2);
        // Example: H 640 with the panel at the top (40) and a 480-high picture gives 40 + (600 −
        // 480) / 2 = 100.
        const int y = std::max(top + 2, top + (H - kPanelHeight - video->height()) / 2);
        video->move(x, y);
        FBevel->setGeometry(video->geometry().adjusted(-2, -2, 2, 2));
        FBevel->show();
    } else {
        video->move(0, top);
        FBevel->hide();
    }
    // Stacks the bevel at the bottom and the bar and panel on top, so both stay visible over a
    // picture larger than the free space.
    FBevel->lower();
    video->stackUnder(FControlPanel);
    FSettingsBar->raise();
    FControlPanel->raise();

    const int bh = DoneBtn->sizeHint().height();
    const int by = (kPanelHeight - bh) / 2;
    // Pause, Take and Done share one width of at least 90 px.
    const int bw = std::max({DoneBtn->sizeHint().width(), PauseBtn->sizeHint().width(), TakeBtn->sizeHint().width(), 90});
    SettingsBtn->setGeometry(8, by, SettingsBtn->sizeHint().width(), bh);
    // Example: W 800 and bw 90 place Done at 701, Take at 409, and Pause at 301, ending at 391, so
    // the centre gap is 18 px.
    DoneBtn->setGeometry(W - int(1.1 * bw), by, bw, bh);
    TakeBtn->setGeometry(W / 2 + int(0.1 * bw), by, bw, bh);
    PauseBtn->setGeometry(W / 2 - int(1.1 * bw), by, bw, bh);
}
