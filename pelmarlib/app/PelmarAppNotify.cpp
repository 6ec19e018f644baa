#include "pelmarlib/app/PelmarApp.h"

void CPelmarApp::RequestForNotify(CxNotifyProcessor*, LPCWSTR, LPCWSTR) {}
void CPelmarApp::UnrequestForNotify(CxNotifyProcessor*, LPCWSTR, LPCWSTR) {}
void CPelmarApp::SendForNotify(LPCWSTR, LPCWSTR) {}
