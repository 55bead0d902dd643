// Shows one page file of a book folder in the page view, without a library
// server: for checking how a page lays out while writing a book.
//
//   ulk_page_preview PAGE.ulkp [--size WIDTHxHEIGHT] [--highlight START,END]...
//                    [--snapshot FILE.png]

#include "page/CHTMLView.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QRegularExpression>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("page"), QStringLiteral("A page file (.ulkp)."));
    // With no --size the value is 800x600, so the size check further down fails only on a badly
    // written option.
    parser.addOption({QStringLiteral("size"), QStringLiteral("Window size."),
                      QStringLiteral("WIDTHxHEIGHT"), QStringLiteral("800x600")});
    parser.addOption({QStringLiteral("highlight"),
                      QStringLiteral("Highlight characters START to END (offsets)."),
                      QStringLiteral("START,END")});
    parser.addOption({QStringLiteral("snapshot"),
                      QStringLiteral("Save the view as an image and quit."),
                      QStringLiteral("FILE")});
    parser.process(application);
    if (parser.positionalArguments().size() != 1) {
        // showHelp() ends the process with exit code 2, so the front() below has exactly one
        // argument to read.
        parser.showHelp(2);
    }

    QFile file(parser.positionalArguments().front());
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
        return 1;
    }
    const QByteArray markup = file.readAll();

    CHTMLView view;
    view.setWindowTitle(file.fileName());
    const auto size = QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$"))
                          .match(parser.value(QStringLiteral("size")));
    // The pattern is anchored at both ends: "1024x768" gives 1024 and 768, while "1024 x 768" does
    // not match and leaves the view at its default size.
    if (size.hasMatch()) {
        view.resize(size.captured(1).toInt(), size.captured(2).toInt());
    }
    view.show();
    view.LoadMarkup(markup.constData(), static_cast<int>(markup.size()));
    for (const QString& range : parser.values(QStringLiteral("highlight"))) {
        const QStringList ends = range.split(QLatin1Char(','));
        // A range without exactly one comma is skipped silently. toInt() yields 0 for text that is
        // no number, so "a,20" highlights from 0 to 20.
        if (ends.size() == 2) {
            view.AddHighlightAt(ends[0].toInt(), ends[1].toInt());
        }
    }
    if (parser.isSet(QStringLiteral("snapshot"))) {
        // No event loop is running yet; this handles the pending show, resize and paint events
        // before the view is grabbed.
        QCoreApplication::processEvents();
        const QString path = parser.value(QStringLiteral("snapshot"));
        // save() picks the image format from the file's suffix, so an unknown suffix also ends
        // here with exit code 1.
        if (!view.grab().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        return 0;
    }
    return application.exec();
}
