// lqtemplate: inspects the program's own files from the command line.
//
//   lqtemplate dump FILE   prints a template, layout, template set or pool set file, one field
//                          per line
//   lqtemplate check DIR   loads every template (*.qts) below DIR and names those that fail
//   lqtemplate fill TEMPLATE OUT.qlt PHOTO...
//                          makes a layout of a template: its image areas (numbered ones in
//                          number order, then the others in list order) get the photos in
//                          turn, the last photo repeated when there are fewer
//
// Exit status: 0 success, 1 a file failed to load (or check found no template), 2 usage.
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <cstdio>
#include <type_traits>

#include "lang/LQLang.h"
#include "model/LQImage.h"
#include "model/LQMeasures.h"
#include "model/LQSets.h"
#include "model/LQTmpl.h"
#include "model/LQValues.h"
#include "platform/MessageSink.h"

namespace {

// Each line is converted to UTF-8 and written to standard output with its newline appended.
void print(const QString& line) { std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout); }

// Uses std::to_chars, which writes the shortest text that reads back as the same float and does
// not depend on the locale. For example, 10.5f becomes "10.5". The result is not zero-terminated,
// so its length is taken from r.ptr.
QString num(float v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, r.ptr - buf);
}
// Any integral value, whether signed, unsigned or a size type, is widened to int64 before
// formatting, so one overload prints every count and field.
template <class Int>
    requires std::is_integral_v<Int>
QString num(Int v) { return QString::number(std::int64_t(v)); }
QString flag(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
// Prints the signed value and then the same 32 bits as eight hex digits. For example, -1 gives "-1
// (0xffffffff)" and 255 gives "255 (0x000000ff)".
QString color(std::int32_t c) {
    return QStringLiteral("%1 (0x%2)").arg(c).arg(std::uint32_t(c), 8, 16, QLatin1Char('0'));
}

// Prints "prefix.name: value" lines.
struct Printer {
    // Dotted path that goes before every field name. When it is empty, the line is just "name:
    // value".
    QString prefix;
    void operator()(const char* name, const QString& value) const {
        print((prefix.isEmpty() ? QString() : prefix + QLatin1Char('.')) + QLatin1String(name) + QStringLiteral(": ") + value);
    }
};

void dumpText(const Printer& p, const TLQText& t) {
    p("Name", t.Name);
    p("LineCount", num(t.Lines.size()));
    // Line names are numbered from 1 to match the printed LineCount. The Latin-1 buffer only lives
    // until the end of this call's full expression, which is as long as the call needs it.
    for (int i = 0; i < t.Lines.size(); ++i) p(QStringLiteral("Line %1").arg(i + 1).toLatin1().constData(), t.Lines[i]);
    p("Font.Name", t.Font.Name);
    p("Font.Size", num(t.Font.Size));
    p("Font.Bold", flag(t.Font.Bold));
    p("Font.Italic", flag(t.Font.Italic));
    p("Font.Underline", flag(t.Font.Underline));
    p("Font.StrikeOut", flag(t.Font.StrikeOut));
    p("Font.Color", color(t.Font.Color));
    p("Alignment", num(t.Alignment));
    p("BackColor", color(t.BackColor));
}

void dumpArea(const Printer& p, const TLQTemplateArea& a) {
    p("Name", a.Name);
    p("Kind", num(a.Kind));
    p("Left", num(a.Left));
    p("Top", num(a.Top));
    p("Width", num(a.Width));
    p("Height", num(a.Height));
    p("Angle", num(a.Angle));
    p("Stored1", num(a.Stored1));
    p("AreaNumber", num(a.AreaNumber));
    p("GapX", num(a.GapX));
    p("GapY", num(a.GapY));
    p("StoredText", a.StoredText);
    p("CellWidth", num(a.CellWidth));
    p("CellHeight", num(a.CellHeight));
    p("Rows", num(a.Rows));
    p("Cols", num(a.Cols));
    // Areas with no image print an empty value rather than being skipped, so every area gives the
    // same set of lines.
    p("Image", a.Image() ? a.Image()->FileName : QString());
    p("Crop", QStringLiteral("%1 %2 %3 %4").arg(a.Crop.Left).arg(a.Crop.Top).arg(a.Crop.Width).arg(a.Crop.Height));
    // The text fields are nested under the area's own prefix, for example "Area 2.Text.Font.Size".
    dumpText(Printer{p.prefix + QStringLiteral(".Text")}, a.Text);
    p("LineWidth", num(a.LineWidth));
    p("LineColor", color(a.LineColor));
    p("FillColor", color(a.FillColor));
    p("FillStyle", num(a.FillStyle));
}

void dumpTemplate(const Printer& p, const TLQTemplate& t) {
    p("Name", t.Name);
    p("ImageFolder", t.ImageFolder);
    p("Page.Width", num(t.Page.Width));
    p("Page.Height", num(t.Page.Height));
    p("Page.PageInt1", num(t.Page.PageInt1));
    p("Page.PageInt2", num(t.Page.PageInt2));
    p("PrinterName", t.PrinterName);
    p("PaperCode", num(t.PaperCode));
    p("PaperName", t.PaperName);
    p("AreaCount", num(t.AreaCount()));
    // Areas are numbered from 1. A template inside a set passes its own prefix, so its areas come
    // out as, for example, "Category 1.Template 3.Area 2.Left".
    for (int i = 0; i < t.AreaCount(); ++i)
        dumpArea(Printer{(p.prefix.isEmpty() ? QString() : p.prefix + QLatin1Char('.')) + QStringLiteral("Area %1").arg(i + 1)}, t.Area(i));
}

// The version stored right after a signature of `signatureLength` bytes.
QString storedVersion(const QByteArray& data, qsizetype signatureLength) {
    // The signature length is clamped to the data size, so a file shorter than its signature gives
    // an empty slice instead of going out of range. The read then fails and "?" is printed.
    TLQValueReader r(QByteArrayView(data).sliced(std::min(signatureLength, data.size())));
    std::int32_t version = 0;
    return r.ReadInteger(version) ? num(version) : QStringLiteral("?");
}

// Shared by the frame, page and text sets: List must offer Load, SetName, Count and operator[]. If
// loading fails, nothing past the caller's "File" line is printed.
template <class List, class DumpEntry>
bool dumpSet(const QString& path, const QString& version, const char* kind, const char* entryName, DumpEntry dumpEntry) {
    List list;
    if (!list.Load(path)) return false;
    const Printer p;
    p("Kind", QLatin1String(kind));
    p("Version", version);
    p("SetName", list.SetName);
    p("Count", num(list.Count()));
    // Entries get prefixes such as "Frame 1" and "Page 2", one per entry.
    for (int i = 0; i < list.Count(); ++i) dumpEntry(Printer{QStringLiteral("%1 %2").arg(QLatin1String(entryName)).arg(i + 1)}, list[i]);
    return true;
}

void dumpFrame(const Printer& p, const TLQFrame& f) {
    p("Name", f.Name);
    p("Width", num(f.Width));
    p("Height", num(f.Height));
}

void dumpPage(const Printer& p, const TLQPage& g) {
    p("Name", g.Name);
    p("Width", num(g.Width));
    p("Height", num(g.Height));
    p("PageInt1", num(g.PageInt1));
    p("PageInt2", num(g.PageInt2));
    p("OffsetA", num(g.OffsetA));
    p("OffsetB", num(g.OffsetB));
    p("OffsetC", num(g.OffsetC));
    p("OffsetD", num(g.OffsetD));
    p("GapA", num(g.GapA));
    p("GapB", num(g.GapB));
}

int dump(const QString& path) {
    QByteArray data;
    QString error;
    // The raw bytes are read only to recognise the signature and the version. Each loader below
    // reads the file again by path.
    if (!ReadFileBytes(path, data, error)) {
        std::fprintf(stderr, "lqtemplate: %s: %s\n", qPrintable(path), qPrintable(error));
        return 1;
    }
    const Printer p;
    p("File", path);
    bool ok = false;
    // The set signature must be tested before the plain template one, because "...Template" is a
    // prefix of "...Template Set". In the other order, a set would be loaded as a single template.
    if (data.startsWith("Lumenquiltworks 97 Template Set")) {
        TLQTemplateList list;
        if ((ok = list.LoadSet(path))) {
            p("Kind", QStringLiteral("template set"));
            // The number passed to storedVersion is the signature's byte length, so the version is
            // read from just after it.
            p("Version", storedVersion(data, 31));
            p("SetName", list.SetName);
            p("CategoryCount", num(list.Categories.size()));
            for (std::size_t c = 0; c < list.Categories.size(); ++c) {
                const Printer cp{QStringLiteral("Category %1").arg(c + 1)};
                cp("Name", list.Categories[c]->Name);
                cp("TemplateCount", num(list.Categories[c]->Templates.size()));
                for (std::size_t t = 0; t < list.Categories[c]->Templates.size(); ++t)
                    dumpTemplate(Printer{cp.prefix + QStringLiteral(".Template %1").arg(t + 1)}, *list.Categories[c]->Templates[t]);
            }
        }
    } else if (data.startsWith("Lumenquiltworks 97 Template")) {
        TLQTemplate t;
        if ((ok = t.LoadFromFile(path))) {
            p("Kind", QStringLiteral("template"));
            p("Version", storedVersion(data, 28));
            dumpTemplate(p, t);
        }
    } else if (data.startsWith("Lumenquiltworks 97 Frame Set")) {
        ok = dumpSet<TLQFrameList>(path, storedVersion(data, 28), "frame set", "Frame", dumpFrame);
    } else if (data.startsWith("Lumenquiltworks 97 Page Set")) {
        ok = dumpSet<TLQPageList>(path, storedVersion(data, 27), "page set", "Page", dumpPage);
    } else if (data.startsWith("Lumenquiltworks 97 Text Set")) {
        ok = dumpSet<TLQTextList>(path, storedVersion(data, 27), "text set", "Text", dumpText);
    } else {
        // An unrecognised file leaves ok false, so the exit status is 1.
        std::fprintf(stderr, "lqtemplate: %s: not a template, layout or set file\n", qPrintable(path));
    }
    return ok ? 0 : 1;
}

int check(const QString& root) {
    if (!QFileInfo(root).isDir()) {
        std::fprintf(stderr, "lqtemplate: %s: no such folder\n", qPrintable(root));
        return 1;
    }
    int checked = 0, failed = 0;
    // Searches every subfolder recursively and only matches files named *.qts. A fresh TLQTemplate
    // is used for each file, so one failure cannot carry state into the next load.
    QDirIterator it(root, {QStringLiteral("*.qts")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        TLQTemplate t;
        ++checked;
        if (!t.LoadFromFile(path)) {
            ++failed;
            std::fprintf(stderr, "FAILED %s\n", qPrintable(path));
        }
    }
    std::printf("%d templates checked, %d failed\n", checked, failed);
    // A folder with no templates also returns 1, so success means at least one template loaded and
    // none failed.
    return checked > 0 && failed == 0 ? 0 : 1;
}

int fill(const QString& templatePath, const QString& out, const QStringList& photos) {
    TLQTemplate t;
    if (!t.LoadFromFile(templatePath)) return 1;
    std::vector<TLQTemplateArea*> areas;
    // Only image areas are collected. Text and other areas keep whatever they hold.
    for (const auto& area : t.Areas)
        if (area->IsImageArea()) areas.push_back(area.get());
    // The sort is stable, so areas with the same key keep their list order. An AreaNumber of 0 or
    // below maps to INT32_MAX, which puts unnumbered areas after the numbered ones. For example,
    // numbers 0, 2, 1 are filled in the order 1, 2, 0.
    std::stable_sort(areas.begin(), areas.end(), [](const TLQTemplateArea* a, const TLQTemplateArea* b) {
        const auto key = [](const TLQTemplateArea* x) { return x->AreaNumber > 0 ? x->AreaNumber : INT32_MAX; };
        return key(a) < key(b);
    });
    // The photo index is capped at the last photo. With 3 photos and 5 areas, the indices are 0,
    // 1, 2, 2, 2, and photos beyond the area count are ignored. main only calls this with at least
    // one photo, so photos.size() - 1 does not underflow.
    for (std::size_t i = 0; i < areas.size(); ++i)
        areas[i]->SetImage(MakeImage(QFileInfo(photos[int(std::min(i, std::size_t(photos.size() - 1)))]).absoluteFilePath()));
    QString error;
    // Both the photo paths and the output path are made absolute before saving.
    if (!t.SaveToFile(QFileInfo(out).absoluteFilePath(), 2, error)) {
        std::fprintf(stderr, "lqtemplate: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%d image areas filled\n", int(areas.size()));
    return 0;
}

int usage() {
    std::fputs("usage: lqtemplate dump FILE\n       lqtemplate check DIR\n"
               "       lqtemplate fill TEMPLATE OUT.qlt PHOTO...\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // fill needs a template, an output file and at least one photo, so at least 5 arguments. dump
    // and check need exactly one target. Any other shape goes to usage, including "fill" with only
    // 3 arguments.
    const bool filling = argc >= 5 && !std::strcmp(argv[1], "fill");
    if (argc != 3 && !filling) return usage();
    // Messages name the file and the error; their leading words come from the catalog when
    // one is found, and a missing catalog is no reason to refuse.
    lqp::setMessageSink([](const lqp::Message&) { return lqp::MsgAnswer::Ok; });
    // The silent sink is active only while the catalog loads, so a missing catalog produces no
    // message. Afterwards, every message goes to standard error.
    const bool catalog = LoadLanguageLibrary();
    lqp::setMessageSink([](const lqp::Message& m) {
        std::fprintf(stderr, "%s\n", m.text.c_str());
        return lqp::MsgAnswer::Ok;
    });
    // Model words are taken from the catalog only when one was loaded. Otherwise the model keeps
    // its own words.
    if (catalog) TakeModelWordsFromLanguage();
    const QString command = QString::fromLocal8Bit(argv[1]);
    const QString target = QString::fromLocal8Bit(argv[2]);
    if (command == QStringLiteral("dump")) return dump(target);
    if (command == QStringLiteral("check")) return check(target);
    if (filling) {
        QStringList photos;
        for (int i = 4; i < argc; ++i) photos << QString::fromLocal8Bit(argv[i]);
        return fill(target, QString::fromLocal8Bit(argv[3]), photos);
    }
    // Reached when the argument count fits but the command is unknown, or when "fill" is given
    // with only a target.
    return usage();
}
