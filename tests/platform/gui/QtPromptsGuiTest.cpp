#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/gui/QtPrompts.h"

namespace {

// A box raised while a window that stays on top is showing (the training
// progress window) belongs to that window and stays on top itself, so the
// person sees it and it has the keyboard.
TEST(QtPrompts, ABoxShownBesideAWindowThatStaysOnTopComesAboveIt)
{
    QWidget main;
    main.show();
    QDialog progress(&main, Qt::Dialog | Qt::WindowStaysOnTopHint);
    progress.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress));

    QtPrompts prompts;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->parentWidget(), &progress);
        EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(box->text(), "Overflow while evaluating the outputs!");
        seen = true;
        box->accept();
    });
    prompts.warning(QStringLiteral("Overflow while evaluating the outputs!"));
    EXPECT_TRUE(seen);

    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        box->button(QMessageBox::Cancel)->click();
    });
    EXPECT_EQ(prompts.yesNoCancel(QStringLiteral("Save changes to Untitled?")), Prompts::Choice::Cancel);
}

}  // namespace
