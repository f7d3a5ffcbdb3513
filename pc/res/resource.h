// Identifiers shared by the resource script and the PC updater's code.
#ifndef ROMWRIGHT_RESOURCE_H
#define ROMWRIGHT_RESOURCE_H

// Strings
#define IDS_SOCKETS_FAILED      103
#define IDS_TITLE               104
#define IDS_WELCOME             105
#define IDS_INSTRUCTIONS        106
#define IDS_DO_NOT_REMOVE       107
#define IDS_CHECKING            108
#define IDS_TRANSFERRING        109
#define IDS_INSTALLING          110
#define IDS_SETUP_DONE          111
#define IDS_FINISH_INTRO        112
#define IDS_COPY_FAILED         113
#define IDS_INSTALL_FAILED      114
#define IDS_CONNECT_FAILED      115
#define IDS_LED_WARNING         116
#define IDS_HARD_RESET          117
#define IDS_SYNC_RUNNING        119
#define IDS_PLEASE_WAIT         120
#define IDS_BAD_IMAGE           123
#define IDS_WORKER_FAILED       150  // the update thread could not be started
#define IDS_PASSWORD_TITLE      151  // the bridge password dialog (romwright.exe /password)
#define IDS_PASSWORD_PROMPT     152
#define IDS_PASSWORD_NOT_SAVED  153
#define IDS_PASSWORD_BAD_CHARACTER 154

// Dialog templates
#define IDD_ROMWRIGHT_DIALOG    102
#define IDD_ADDRESS             130
#define IDD_FINISH              132
#define IDD_PASSWORD            140

// Pictures and icon
#define IDR_MAINFRAME           128
#define IDB_LEDS                131
#define IDB_FULL_RESET          134

// Controls of the wizard dialog
#define IDC_UPDATE              1000
#define IDC_IP_SETTING          1002
#define IDC_INSTRUCTIONS        1006
#define IDC_UPDATE_LABEL        1007
#define IDC_IP_LABEL            1008
#define IDC_CANCEL_LABEL        1009
#define IDC_STATUS              1011
#define IDC_PROGRESS            1012

// Controls of the address dialog (numbers may repeat across dialogs)
#define IDC_DEFAULT             3
#define IDC_OCTET1              1004
#define IDC_OCTET2              1005
#define IDC_OCTET3              1006
#define IDC_OCTET4              1007

// Controls of the completion dialog
#define IDC_MESSAGE             1010
#define IDC_PICTURE             1013

// Controls of the bridge password dialog
#define IDC_PASSWORD_PROMPT     1020
#define IDC_PASSWORD            1021

// Timers
#define IDT_BLINK               3

#ifndef IDC_STATIC
#define IDC_STATIC              (-1)
#endif

#endif
