// Everything of the layer, for the program's classes.
#pragma once

#include <windows.h>

#include "AfxMessageBox.h"
#include "AfxString.h"
#include "DataExchange.h"
#include "Dialog.h"
#include "MessageMap.h"
#include "Object.h"
#include "Sockets.h"
#include "WinApp.h"
#include "Wnd.h"
