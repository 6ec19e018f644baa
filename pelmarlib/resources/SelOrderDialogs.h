/*
 * Integer ids of two dialogs that share a single set of control ids, so the same lookups work in
 * either one.
 */
#pragma once
// Ids of the selection-order dialogs and their controls.

constexpr int IDD_LISTSELORDER = 5424;
constexpr int IDD_LISTSELORDERTREE = 6502;

// The labels, boxes and buttons below appear in both templates; changing a number here changes it
// for both.
constexpr int IDC_SELORDER_LABEL_FREE = 5408;
constexpr int IDC_SELORDER_LABEL_CHOSEN = 5409;
constexpr int IDC_SELORDER_FREE = 5459;
constexpr int IDC_SELORDER_CHOSEN = 5466;
constexpr int IDC_SELORDER_ADD = 5171;
constexpr int IDC_SELORDER_ADDALL = 5437;
constexpr int IDC_SELORDER_REMOVE = 5438;
constexpr int IDC_SELORDER_REMOVEALL = 5439;
constexpr int IDC_SELORDER_TOP = 5440;
constexpr int IDC_SELORDER_UP = 5441;
constexpr int IDC_SELORDER_DOWN = 5442;
constexpr int IDC_SELORDER_BOTTOM = 5443;
constexpr int IDC_SELORDER_SEPARATOR = 5646;
constexpr int IDC_SELORDER_DUPLICATE = 5652;
