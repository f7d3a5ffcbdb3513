// Everything of the layer, for the program's classes.
#pragma once

#include <windows.h>

#include "pc/afx/AfxMessageBox.h"
#include "pc/afx/AfxString.h"
#include "pc/afx/DataExchange.h"
#include "pc/afx/Dialog.h"
#include "pc/afx/MessageMap.h"
#include "pc/afx/Object.h"
#include "pc/afx/Sockets.h"
#include "pc/afx/WinApp.h"
#include "pc/afx/Wnd.h"
