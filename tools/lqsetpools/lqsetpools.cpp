// lqsetpools: shows the template pool (start step) over a template folder, on its category tab,
// and the page pool on a printer's tab, side by side. Runs until the window is closed.
//   lqsetpools TEMPLATE-FOLDER CATEGORY PRINTER
#include <QApplication>
#include <QHBoxLayout>
#include <QTabBar>

#include <cstdio>

#include "lang/LQLang.h"
#include "model/LQOptions.h"
#include "printing/LQPrintJob.h"
#include "shell/PPages.h"
#include "shell/Main.h"
#include "shell/PTemplates.h"
#include "view/Vorlage.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: lqsetpools TEMPLATE-FOLDER CATEGORY PRINTER\n");
        return 2;
    }
    if (!LoadProgramLanguage({})) return 1;
    Options().TemplatesFolder = args[0];
    Options().PoolGridCols = 3;
    ApplicationPrinter().PrinterName = args[2];

    QWidget window;
    window.setWindowTitle(QStringLiteral("Vorlagen und Seitenformate"));
    auto* row = new QHBoxLayout(&window);
    TVorlage view;
    TPoolStepLink start;
    start.CurrentStep = [] { return 1; };
    auto* templates = new TPTemplatesForm(start);
    templates->SetLayoutView(&view);
    templates->List().LoadFolder(args[0]);
    templates->List().Sort();
    templates->RebuildTabs();
    for (int i = 0; i < templates->Tabs()->count(); ++i)
        if (templates->Tabs()->tabText(i) == args[1]) templates->Tabs()->setCurrentIndex(i);
    TPoolStepLink pagesStep;
    pagesStep.CurrentStep = [] { return 2; };
    auto* pages = new TPPagesForm(pagesStep);
    row->addWidget(templates, 3);
    row->addWidget(pages, 2);
    window.setGeometry(0, 0, 1180, 560);
    window.show();
    pages->RefreshPrinterTabs();
    return app.exec();
}
