// Upload of the updater package and the update image to the handheld's FTP
// server, with size checks and clean-up of what was sent when anything fails.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <string>

// Writes the local file to remoteName in the connection's current remote
// directory, 512 KiB at a time, posting UEV_PROGRESS to hProgressWnd (when
// given) after each chunk. TRUE when the whole local file was written.
BOOL UploadFile(HINTERNET hConnect, const std::string& localPath, const std::string& remoteName,
                HWND hProgressWnd, int nTotal, int nOffset);

// The whole transfer from the files in programDir to the FTP server at
// serverAddress (dotted text); CDeviceLink::TransferFiles() runs it with the
// device address and the program directory.
BOOL transferUpdateFiles(const std::string& serverAddress, const std::string& programDir, HWND hProgressWnd);
