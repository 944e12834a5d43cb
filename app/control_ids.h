/*
 * Ties the dialog template's controls and the window's shortcut keys to BuilderDialog, whose
 * message table picks a handler by these numbers. A control's value must match the template's, and
 * no two may be equal.
 */
#pragma once
// Control ids of the main window (dialog template 102).

namespace tolvik::ids {

inline constexpr int kRomList = 1000;
inline constexpr int kAdd = 1002;
inline constexpr int kRemove = 1026;
inline constexpr int kSort = 1040;
inline constexpr int kMoveSpin = 1047;
inline constexpr int kSave = 1020;
inline constexpr int kRememberList = 1039;
inline constexpr int kName = 1023;
inline constexpr int kMode21 = 1008;
inline constexpr int kSram = 1007;
inline constexpr int kPal = 1009;
inline constexpr int kAddress = 1013;
inline constexpr int kFileName = 1029;
inline constexpr int kRomSize = 1035;
inline constexpr int kTotal = 1036;
inline constexpr int kScale = 1049;
inline constexpr int kOffset = 1050;
inline constexpr int kMoreSettings = 1051;
inline constexpr int kSixteenBits = 1031;
inline constexpr int kAddress2 = 1014;
inline constexpr int kDifference = 1053;
inline constexpr int kEvenMoreSettings = 1032;
inline constexpr int kEvenMoreLabel = 1054;

// Commands of keys that no control stands for.
inline constexpr int kCmdRemoveSelected = 40001;
// Runs moveSelectedRow with -1, and kCmdMoveDown with 1, without going through onMoveDelta, so the
// focus is not sent to kMoveSpin as it is after its arrows move a row.
inline constexpr int kCmdMoveUp = 40002;
inline constexpr int kCmdMoveDown = 40003;
inline constexpr int kCmdHelp = 40004;

}  // namespace tolvik::ids
