/*
 * Shows a TManualWindow before each test and checks what it displays against the Markdown source
 * read from the Qt resource. The tests check that the manual leaves out developer material and
 * that its link resolves. They check that every image the source names appears in order and is
 * drawn. They also drive the find bar through keys, buttons and FindNext. The helpers read the
 * source, list image fragments in document order and fetch an image resource by name.
 */
#include "workbench/gui/ManualWindow.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>

namespace {

QString manualSource()
{
    QFile file(QStringLiteral(":/manual/README.md"));
    // An unopenable resource gives an empty string, so the contains and match checks fail instead
    // of stopping the run.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The pictures the shown text holds, by the names it asks for.
QStringList picturesShown(const QTextDocument& document)
{
    QStringList names;
    // Walking blocks and then fragments keeps document order, which the picture test compares one
    // to one with the order in the source.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            if (fragment.fragment().charFormat().isImageFormat())
                names << fragment.fragment().charFormat().toImageFormat().name();
    return names;
}

QImage pictureOf(QTextDocument& document, const QString& name)
{
    const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(name));
    // A resource stored as raw bytes is decoded with QImage::fromData instead of being converted.
    if (resource.canConvert<QImage>() && resource.typeId() != QMetaType::QByteArray)
        return resource.value<QImage>();
    return QImage::fromData(resource.toByteArray());
}

class Manual : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.show();
        // ASSERT here ends the test early if the window is never exposed, since key clicks and
        // visibility checks need a mapped window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The find bar moves the browser's own cursor, so its selection is the current match.
    QString selected() const { return window.text->textCursor().selectedText(); }

    TManualWindow window;
};

}  // namespace

// The manual is about using the program; building and checking it is in the
// developers' notes it links to.
TEST_F(Manual, OpensOnUsingTheProgram)
{
    const QString shown = window.text->toPlainText();
    EXPECT_TRUE(shown.contains("First steps"));
    for (const char* developers : {"AddressSanitizer", "make sanitize", "make fuzz", "corvalith_gui_bench"})
        EXPECT_FALSE(shown.contains(developers)) << developers;
    EXPECT_TRUE(manualSource().contains("(docs/DEVELOPING.md)"));
    // A non-null result shows the linked file resolves through the browser's resource loading.
    EXPECT_FALSE(window.text->loadResource(QTextDocument::MarkdownResource, QUrl("docs/DEVELOPING.md")).isNull())
        << "the link leads somewhere";
}

// Every picture the README names is in the text and is drawn.
TEST_F(Manual, ShowsEveryPictureItNames)
{
    QStringList named;
    // Captures the target of each image link, e.g. "![a](b.png)" captures "b.png".
    const QRegularExpression picture(QStringLiteral(R"(!\[[^\]]*\]\(([^)]+)\))"));
    for (const QRegularExpressionMatch& m : picture.globalMatch(manualSource()))
        named << m.captured(1);
    ASSERT_GE(named.size(), 3) << "the main window, the training setup and the progress window";
    // Count and order must both match, so a missing, extra or reordered picture fails.
    EXPECT_EQ(picturesShown(*window.text->document()), named);
    for (const QString& name : named) {
        const QImage image = pictureOf(*window.text->document(), name);
        EXPECT_FALSE(image.isNull()) << name.toStdString();
        EXPECT_GT(image.width(), 300) << name.toStdString();
    }
}

// Ctrl+F opens the find bar; Return, Next and Previous go from match to
// match and round the end; a text that is nowhere says so and keeps the
// selection; Escape closes the bar before the window.
TEST_F(Manual, CtrlFFindsText)
{
    EXPECT_FALSE(window.findBar->isVisible());
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(window.findBar->isVisible());

    QTest::keyClicks(window.findEdit, "Sorting into classes");
    EXPECT_EQ(selected(), "Sorting into classes") << "found while typing";
    EXPECT_TRUE(window.findStatusLabel->text().isEmpty());

    window.findEdit->setText("softmax");
    const QTextDocument& document = *window.text->document();
    std::vector<int> matches;
    // Collects every match start with the document's own search, independent of the window, as the
    // expected order.
    for (QTextCursor at = document.find("softmax"); !at.isNull(); at = document.find("softmax", at))
        matches.push_back(at.selectionStart());
    ASSERT_GE(matches.size(), 2u);
    QTextCursor start(window.text->document());
    // Putting the cursor at the start makes the first Return land on the first match.
    window.text->setTextCursor(start);
    std::vector<int> visited;
    // Runs one press more than there are matches: with starts a<b<c, four presses visit a, b, c,
    // a.
    for (std::size_t i = 0; i <= matches.size(); ++i) {
        QTest::keyClick(window.findEdit, Qt::Key_Return);
        visited.push_back(window.text->textCursor().selectionStart());
    }
    std::vector<int> expected = matches;
    expected.push_back(matches.front());
    EXPECT_EQ(visited, expected) << "every match in order, then round to the first";
    // Shift+Return from the first match searches backwards and wraps to the last.
    QTest::keyClick(window.findEdit, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(window.text->textCursor().selectionStart(), matches.back()) << "back round the start";
    EXPECT_TRUE(window.isVisible()) << "Return is the find box's, not the dialog's";
    // From the last match c, Previous goes to b, and Next then returns to c.
    window.previousButton->click();
    EXPECT_EQ(window.text->textCursor().selectionStart(), matches[matches.size() - 2]);
    window.nextButton->click();
    EXPECT_EQ(window.text->textCursor().selectionStart(), matches.back());
    window.nextButton->click();
    EXPECT_EQ(window.text->textCursor().selectionStart(), matches.front()) << "on round the end";

    window.findEdit->setText("zqxj nowhere");
    // FindNext reports the miss through its return value as well as the label.
    EXPECT_FALSE(window.FindNext());
    EXPECT_EQ(window.findStatusLabel->text(), "Not found");
    EXPECT_EQ(window.text->textCursor().selectionStart(), matches.front()) << "the selection stays";

    QTest::keyClick(window.findEdit, Qt::Key_Escape);
    EXPECT_FALSE(window.findBar->isVisible());
    EXPECT_TRUE(window.isVisible());
}
