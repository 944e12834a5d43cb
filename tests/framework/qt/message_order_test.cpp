// The order in which the window hears about the user's actions: a focus loss before whatever took
// the focus, selection changes only for the user's own, and the keys, arrows, drops and close
// requests as messages.

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QTest>

#include "framework/qt/controls.h"
#include "framework/qt/dialog_backend.h"

#include "tests/framework/qt/recording_dialog.h"
#include "tests/support/qt_input.h"

namespace tolvik::test {
namespace {

using fw::Message;

// Acts as the user on a shown dialog and checks what its message table recorded and in which
// order. Input helpers send clicks and keys, the dialog's recorder stores each bound message with
// the focus and selection of that moment, and its command log also keeps commands the table has no
// entry for. Set-up adds three rows and then empties both logs, so exact counts and indices start
// at a test's own first action. Some effects are queued, such as a posted close, a drop and the
// hiding of the window, and appear only after processEvents(). Tests that end several dialogs make
// a new one for each round.
class MessageOrder : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(show(dialog));
        for (const char* row : {"alpha", "beta", "gamma"}) {
            dialog.ListAddString(RecordingDialog::kList, row);
        }
        dialog.received.clear();
        dialog.commands.clear();
    }

    // Keeps only message and code, so that one comparison checks the order and also that nothing
    // else was recorded in between.
    std::vector<std::pair<Message, int>> sequence() const {
        std::vector<std::pair<Message, int>> out;
        for (const Received& r : dialog.received) {
            out.emplace_back(r.message, r.code);
        }
        return out;
    }

    RecordingDialog dialog;
};

TEST_F(MessageOrder, FocusLossOfTheEditComesBeforeTheClickedButtonsHandler) {
    typeText(dialog, RecordingDialog::kName, "Star Quest");
    click(dialog, RecordingDialog::kSort);

    // Exactly two: typing adds no entry, because the focus loss is the one message of the edit
    // that the table binds.
    ASSERT_EQ(dialog.received.size(), 2u);
    EXPECT_EQ(dialog.received[0].code, fw::EN_KILLFOCUS);
    EXPECT_EQ(dialog.received[0].controlId, RecordingDialog::kName);
    // By then the edit holds the typed text and the focus has moved on to the button.
    EXPECT_EQ(dialog.received[0].focusAtTheTime, RecordingDialog::kSort);
    EXPECT_EQ(dialog.received[1].code, fw::BN_CLICKED);
    EXPECT_EQ(dialog.received[1].controlId, RecordingDialog::kSort);
    EXPECT_EQ(dialog.GetDlgItemText(RecordingDialog::kName), "Star Quest");
}

TEST_F(MessageOrder, FocusLossComesBeforeTheSelectionChangeOfAClickedRow) {
    // Selected by code, which records nothing, so that the focus loss has an old row to see; the
    // edit then takes the focus for the click to move away.
    dialog.ListSetCurSel(RecordingDialog::kList, 0);
    focus(dialog, RecordingDialog::kName);
    clickListRow(dialog, RecordingDialog::kList, 2);

    const std::vector<std::pair<Message, int>> expected{{Message::Command, fw::EN_KILLFOCUS},
                                                        {Message::Command, fw::LBN_SELCHANGE}};
    EXPECT_EQ(sequence(), expected);
    // The focus loss still sees the old row selected; the change sees the new one.
    EXPECT_EQ(dialog.received.at(0).selectionAtTheTime, 0);
    EXPECT_EQ(dialog.received.at(1).selectionAtTheTime, 2);
}

TEST_F(MessageOrder, ArrowClickLeavesTheFocusWhereItWas) {
    focus(dialog, RecordingDialog::kName);
    clickArrow(dialog, RecordingDialog::kSpin, true);

    // A focus move would show here as an EN_KILLFOCUS from the edit next to the arrow's proposal.
    const std::vector<std::pair<Message, int>> expected{{Message::Notify, fw::UDN_DELTAPOS}};
    EXPECT_EQ(sequence(), expected);
    EXPECT_EQ(dialog.focusedControl(), RecordingDialog::kName);
}

TEST_F(MessageOrder, ListChangesMadeByCodeAreSilent) {
    dialog.ListSetCurSel(RecordingDialog::kList, 1);
    dialog.ListInsertString(RecordingDialog::kList, 0, "first");
    // The rows are now first, alpha, beta, gamma, with the selection moved along to "beta" at 2;
    // this removes "gamma" below it.
    dialog.ListDeleteString(RecordingDialog::kList, 3);
    dialog.ListDeleteString(RecordingDialog::kList, 2);  // the selected row
    dialog.ListSetCurSel(RecordingDialog::kList, 0);
    dialog.ListSetCurSel(RecordingDialog::kList, -1);
    dialog.ListAddString(RecordingDialog::kList, "last");
    dialog.ListSetCurSel(RecordingDialog::kList, 1);
    dialog.ListResetContent(RecordingDialog::kList);
    // Lets queued messages arrive too, so a change reported late would not be missed.
    processEvents();

    EXPECT_TRUE(dialog.received.empty());
}

TEST_F(MessageOrder, TheUsersClicksAndKeysInTheListChangeTheSelection) {
    clickListRow(dialog, RecordingDialog::kList, 1);
    keyClick(dialog, RecordingDialog::kList, Qt::Key_Down);
    keyClick(dialog, RecordingDialog::kList, Qt::Key_Down);  // already on the last row

    // Three actions but two changes: the click selects row 1, the first Down row 2, and the second
    // Down has nowhere to go.
    const auto changes = dialog.of(Message::Command, fw::LBN_SELCHANGE);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].selectionAtTheTime, 1);
    EXPECT_EQ(changes[1].selectionAtTheTime, 2);
    EXPECT_EQ(dialog.ListGetCurSel(RecordingDialog::kList), 2);
}

TEST_F(MessageOrder, TheUserCannotTakeTheSelectionAway) {
    dialog.ListSetCurSel(RecordingDialog::kList, 1);
    auto* list = widget(dialog, RecordingDialog::kList);
    ASSERT_NE(list, nullptr);
    // Below the last row, and a Ctrl+click on the only selected row.
    clickAt(dialog, RecordingDialog::kList, QPoint(list->width() / 2, list->height() - 4));
    auto* view = qobject_cast<QListWidget*>(list);
    // Sent to the viewport because visualItemRect() is in the viewport's coordinates. In many Qt
    // selection modes a Ctrl+click toggles the row, which here would leave none selected.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      view->visualItemRect(view->item(1)).center());

    EXPECT_EQ(dialog.ListGetCurSel(RecordingDialog::kList), 1);
    // Also empty of a change that cleared the row and one that set it again, which the final
    // selection alone would not reveal.
    EXPECT_TRUE(dialog.of(Message::Command, fw::LBN_SELCHANGE).empty());
}

TEST_F(MessageOrder, EnterInAnEditSendsOkAndTheWindowStaysWithTheFocusInTheEdit) {
    keyClick(dialog, RecordingDialog::kName, Qt::Key_Return);

    // OnCommand swallows IDOK by default, so the dialog does not end; the full list also shows
    // that the edit sent no focus loss.
    const std::vector<std::pair<int, int>> expected{{fw::IDOK, fw::BN_CLICKED}};
    EXPECT_EQ(dialog.commands, expected);
    EXPECT_FALSE(dialog.isEnded());
    EXPECT_EQ(dialog.focusedControl(), RecordingDialog::kName);
}

TEST_F(MessageOrder, EnterOnAFocusedPushButtonClicksIt) {
    keyClick(dialog, RecordingDialog::kSave, Qt::Key_Return);
    // Qt gives the keypad's Enter a key code of its own, so both keys are tried.
    keyClick(dialog, RecordingDialog::kSort, Qt::Key_Enter, Qt::KeypadModifier);

    // No IDOK among them: on a push button Enter stands for that button and not for the default
    // answer.
    const std::vector<std::pair<int, int>> expected{{RecordingDialog::kSave, fw::BN_CLICKED},
                                                    {RecordingDialog::kSort, fw::BN_CLICKED}};
    EXPECT_EQ(dialog.commands, expected);
}

TEST_F(MessageOrder, EnterEndsTheDialogWithOkWhenTheWindowLetsItThrough) {
    // OnCommand now passes IDOK on to the base class, which ends the dialog with it.
    dialog.swallowOk = false;
    keyClick(dialog, RecordingDialog::kList, Qt::Key_Return);

    EXPECT_TRUE(dialog.isEnded());
    EXPECT_EQ(dialog.result(), fw::IDOK);
}

TEST_F(MessageOrder, EscapeEndsTheDialogWithCancelAndNoCloseRequest) {
    keyClick(dialog, RecordingDialog::kName, Qt::Key_Escape);

    EXPECT_TRUE(dialog.isEnded());
    EXPECT_EQ(dialog.result(), fw::IDCANCEL);
    // The dialog has ended already, but its window is hidden only when the event loop runs.
    processEvents();
    EXPECT_FALSE(fw::qt::windowOf(dialog)->isVisible());
    // Escape goes straight to the cancel command, whereas the close button goes through the Close
    // message first.
    EXPECT_TRUE(dialog.of(Message::Close, 0).empty());
}

// Ending the dialog hides the window only after the handler that ended it has returned, so the
// name edit's focus loss is its own message and not one inside the cancel.
TEST_F(MessageOrder, TheWindowGoesAfterTheHandlerThatEndedIt) {
    for (bool closeButtonFirst : {false, true}) {
        RecordingDialog other;
        ASSERT_TRUE(show(other));
        // Puts the focus in the edit, so there is a focus loss to report when the window goes.
        typeText(other, RecordingDialog::kName, "Star Quest");
        if (closeButtonFirst) {
            closeButton(other);
        } else {
            pressKey(Qt::Key_Escape);
        }
        EXPECT_TRUE(other.isEnded());
        EXPECT_TRUE(fw::qt::windowOf(other)->isVisible()) << "hidden inside the handler";
        processEvents();

        EXPECT_FALSE(fw::qt::windowOf(other)->isVisible());
        // The close button gives the same commands as Escape, since the recorder's Close handler
        // goes on to the default course, which is IDCANCEL.
        const std::vector<std::pair<int, int>> expected{{fw::IDCANCEL, fw::BN_CLICKED},
                                                        {RecordingDialog::kName, fw::EN_KILLFOCUS}};
        EXPECT_EQ(other.commands, expected) << closeButtonFirst;
        // A focus loss sent from inside the cancel would find the handling count above zero and be
        // listed here.
        EXPECT_TRUE(other.nestedCommands.empty()) << closeButtonFirst;
    }
}

TEST_F(MessageOrder, TheCloseButtonSendsTheCloseRequestWhichEndsWithCancel) {
    closeButton(dialog);

    // The handler records the request first and then calls defaultClose(), which is what ends the
    // dialog.
    ASSERT_EQ(dialog.of(Message::Close, 0).size(), 1u);
    EXPECT_TRUE(dialog.isEnded());
    EXPECT_EQ(dialog.result(), fw::IDCANCEL);
}

TEST(CloseRequest, WithoutAHandlerTakesTheCancelCommand) {
    // The fixture's dialog has a Close entry in its table, so this test builds one without it.
    RecordingDialog dialog(/*bindClose=*/false);
    ASSERT_TRUE(show(dialog));
    closeButton(dialog);

    const std::vector<std::pair<int, int>> expected{{fw::IDCANCEL, fw::BN_CLICKED}};
    EXPECT_EQ(dialog.commands, expected);
    EXPECT_TRUE(dialog.isEnded());
}

TEST_F(MessageOrder, APostedCloseIsHandledAfterTheHandlerReturns) {
    bool handlerDone = false;
    // Starts at the failing value, so the check below passes only if the handler has really
    // looked.
    bool endedInsideHandler = true;
    // onMessage is called from within the recorder, so the close is posted while the Save command
    // is still being handled.
    dialog.onMessage = [&](const fw::MessageEvent& e) {
        if (e.message == Message::Command && e.controlId == RecordingDialog::kSave) {
            dialog.PostClose();
            endedInsideHandler = dialog.isEnded() || !dialog.of(Message::Close, 0).empty();
            handlerDone = true;
        }
    };
    click(dialog, RecordingDialog::kSave);
    ASSERT_TRUE(handlerDone);
    EXPECT_FALSE(endedInsideHandler);
    // Even with the click over, the close is still waiting in the event queue.
    EXPECT_FALSE(dialog.isEnded());

    processEvents();
    EXPECT_EQ(dialog.of(Message::Close, 0).size(), 1u);
    EXPECT_TRUE(dialog.isEnded());
}

TEST_F(MessageOrder, ModalLoopRunsUntilAPostedCloseEndsIt) {
    RecordingDialog modal;
    modal.onMessage = [&](const fw::MessageEvent& e) {
        if (e.message == Message::Close) {
            return;
        }
    };
    // Queued before the loop starts: the loop handles it and ends.
    QMetaObject::invokeMethod(
        qApp, [&] { modal.PostClose(); }, Qt::QueuedConnection);
    // DoModal() blocks until the dialog ends, so the close has to be arranged beforehand. It
    // returns the result the dialog ended with, which is IDCANCEL by way of the Close handler.
    EXPECT_EQ(modal.DoModal(), fw::IDCANCEL);
    EXPECT_EQ(modal.of(Message::Close, 0).size(), 1u);
}

TEST_F(MessageOrder, ArrowsAndArrowKeysProposeTheirDeltas) {
    clickArrow(dialog, RecordingDialog::kSpin, true);
    clickArrow(dialog, RecordingDialog::kSpin, false);
    dialog.GotoDlgCtrl(RecordingDialog::kSpin);  // the arrow keys act only while it has the focus
    pressKey(Qt::Key_Up);
    pressKey(Qt::Key_Down);

    std::vector<int> deltas;
    for (const Received& r : dialog.of(Message::Notify, fw::UDN_DELTAPOS)) {
        EXPECT_EQ(r.controlId, RecordingDialog::kSpin);
        deltas.push_back(r.delta);
    }
    // Up proposes -1 and down 1, with the mouse and the keyboard alike, so the four actions give
    // -1, 1, -1, 1.
    EXPECT_EQ(deltas, (std::vector<int>{-1, 1, -1, 1}));
}

TEST_F(MessageOrder, AnArrowHeldDownGoesOnProposingUntilReleased) {
    auto* arrows = dynamic_cast<fw::qt::UpDownControl*>(widget(dialog, RecordingDialog::kSpin));
    ASSERT_NE(arrows, nullptr);
    // Filters the record afresh on each call, so the count follows the messages as they come in.
    const auto deltas = [&] { return dialog.of(Message::Notify, fw::UDN_DELTAPOS); };
    QTest::mousePress(arrows, Qt::LeftButton, Qt::NoModifier, arrows->downArrowRect().center());
    // There was one press, so further proposals can only come from repeating. The wait runs the
    // event loop meanwhile and gives a slow machine up to 3 seconds to reach three.
    EXPECT_TRUE(QTest::qWaitFor([&] { return deltas().size() >= 3; }, 3000));
    QTest::mouseRelease(arrows, Qt::LeftButton, Qt::NoModifier, arrows->downArrowRect().center());
    // Counted after the release; 300 ms of running events must then add nothing.
    const size_t held = deltas().size();
    QTest::qWait(300);
    EXPECT_EQ(deltas().size(), held);
    for (const Received& r : deltas()) {
        EXPECT_EQ(r.delta, 1);
    }
}

TEST_F(MessageOrder, EscapeCancelsWhicheverControlHasTheFocus) {
    for (int id : {RecordingDialog::kList, RecordingDialog::kSave, RecordingDialog::kRemember,
                   RecordingDialog::kSpin, RecordingDialog::kScale}) {
        // A dialog for each control, since the Escape ends it.
        RecordingDialog other;
        ASSERT_TRUE(show(other));
        other.ListAddString(RecordingDialog::kList, "row");
        keyClick(other, id, Qt::Key_Escape);
        // An edit that had the focus also reports losing it as the window goes, after the cancel.
        ASSERT_FALSE(other.commands.empty()) << id;
        // Only the first command is compared, because a focus loss may follow it.
        EXPECT_EQ(other.commands.front(), std::make_pair(fw::IDCANCEL, fw::BN_CLICKED)) << id;
        EXPECT_TRUE(other.isEnded()) << id;
    }
}

TEST_F(MessageOrder, TheArrowsAreNoTabStopButTakeTheFocusFromCode) {
    dialog.GotoDlgCtrl(RecordingDialog::kSort);
    pressKey(Qt::Key_Tab);
    // Tab goes from the Sort button to Save without stopping at the arrows.
    EXPECT_EQ(dialog.focusedControl(), RecordingDialog::kSave);

    dialog.GotoDlgCtrl(RecordingDialog::kSpin);
    EXPECT_EQ(dialog.focusedControl(), RecordingDialog::kSpin);
    pressKey(Qt::Key_Down);
    // The key reaches the arrows and makes one proposal, so the focus given by code is a working
    // one.
    EXPECT_EQ(dialog.of(Message::Notify, fw::UDN_DELTAPOS).size(), 1u);
}

TEST_F(MessageOrder, ADropDeliversTheFullPathsInOrder) {
    // A space, bytes beyond ASCII, a second folder and an order that is not alphabetical:
    // splitting, re-encoding or sorting the paths would each show.
    const std::vector<std::string> paths{"/roms/b game.smc", "/roms/a.smc", "/other/\xc3\xa9t\xc3\xa9.smc"};
    ASSERT_TRUE(drop(dialog, RecordingDialog::kList, paths));
    // Delivered once the drop is over, so the drag source is not held up by the reading.
    EXPECT_TRUE(dialog.of(Message::DropFiles, 0).empty());
    processEvents();

    const auto drops = dialog.of(Message::DropFiles, 0);
    // One message carries all three paths, rather than one message for each file.
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].controlId, RecordingDialog::kList);
    EXPECT_EQ(drops[0].paths, paths);
}

TEST_F(MessageOrder, OnlyTheListTakesDrops) {
    // The drop entry in the table is not tied to one control, so a drop accepted by the edit or
    // the button would be recorded; it is the controls that refuse it.
    EXPECT_FALSE(drop(dialog, RecordingDialog::kName, {"/roms/a.smc"}));
    EXPECT_FALSE(drop(dialog, RecordingDialog::kSave, {"/roms/a.smc"}));
    EXPECT_TRUE(dialog.of(Message::DropFiles, 0).empty());
}

TEST(MessageTable, EntriesMatchByMessageCodeAndControlAndAnswerTheHandlersResult) {
    RecordingDialog dialog;
    fw::MessageEvent delta;
    delta.message = Message::Notify;
    delta.code = fw::UDN_DELTAPOS;
    delta.controlId = RecordingDialog::kSpin;
    delta.delta = -1;
    // SendMessage() returns the answer at once. The recorder answers 1 to a notification, and that
    // comes back here.
    EXPECT_EQ(dialog.SendMessage(delta), 1);
    delta.controlId = RecordingDialog::kList;  // no entry for this control
    EXPECT_EQ(dialog.SendMessage(delta), 0);

    fw::MessageEvent click;
    click.message = Message::Command;
    click.code = fw::BN_CLICKED;
    click.controlId = 1026;  // the table binds other buttons only
    EXPECT_EQ(dialog.SendMessage(click), 0);
    click.controlId = RecordingDialog::kSort;
    // The recorder answers 0 to a command, yet the result is 1: for a command it is finding an
    // entry that counts.
    EXPECT_EQ(dialog.SendMessage(click), 1);
    click.code = fw::LBN_SELCHANGE;  // same control, a code it has no entry for
    EXPECT_EQ(dialog.SendMessage(click), 0);

    // Of the five messages sent, only the two that match an entry in message, code and control are
    // recorded.
    ASSERT_EQ(dialog.received.size(), 2u);
    EXPECT_EQ(dialog.received[0].delta, -1);
    EXPECT_EQ(dialog.received[1].controlId, RecordingDialog::kSort);
    EXPECT_FALSE(dialog.isEnded());
    // The two notifications are missing here because they do not pass through OnCommand, while the
    // two unmatched commands are present.
    const std::vector<std::pair<int, int>> commands{{1026, fw::BN_CLICKED},
                                                    {RecordingDialog::kSort, fw::BN_CLICKED},
                                                    {RecordingDialog::kSort, fw::LBN_SELCHANGE}};
    EXPECT_EQ(dialog.commands, commands) << "every command passes OnCommand, with its code in the high half";
}

}  // namespace
}  // namespace tolvik::test
