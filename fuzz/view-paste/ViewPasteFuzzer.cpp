// Feeds one input as clipboard bytes to the layout view's paste, then lays the pasted areas
// out and paints the page, as a paste from another program would. The reader must accept
// exactly what the view pastes, a refused paste must leave the layout as it was, and painting
// whatever was pasted must end.
#include <QApplication>
#include <QImage>

#include <cstdint>
#include <cstdlib>

#include "platform/MessageSink.h"
#include "view/Bereich.h"
#include "view/Vorlage.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

TVorlage& view() {
    static TVorlage* v = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz-view-paste";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        lqp::setMessageSink([](const lqp::Message&) { return lqp::MsgAnswer::Ok; });
        auto* made = new TVorlage;
        made->resize(210, 297);
        return made;
    }();
    return *v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TVorlage& v = view();
    TLQTemplate page;
    page.Page.Width = 21;
    page.Page.Height = 29.7f;
    TLQTemplateArea& there = page.AddArea();
    there.Left = there.Top = 1;
    there.CellWidth = there.CellHeight = 3;
    v.LoadTemplate(page, false);

    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TLQTemplate owner;
    std::vector<std::unique_ptr<TLQTemplateArea>> areas;
    const bool valid = ReadAreaRecords(bytes, owner, areas);
    const bool pasted = v.PasteBytes(bytes, std::nullopt);
    require(pasted == valid);
    require(v.AreaCount() == (pasted ? 1 + int(areas.size()) : 1));
    require(v.CanUndo() == pasted);

    QImage image(v.size(), QImage::Format_RGB32);
    v.render(&image);
    return 0;
}
