// Socket start-up: this program speaks Winsock 1.1 only.
#pragma once

#include <windows.h>
#include <winsock.h>

// WSAStartup for version 1.1; FALSE when it fails or grants any other version
// (then the start is undone). The clean-up runs when the program ends.
BOOL AfxSocketInit(WSADATA* pData = nullptr);

// Undoes every successful AfxSocketInit; the layer's WinMain calls it at the end.
void AfxSocketTerm();
