#pragma once

// Shared by the resource script and the code.

#define TARNIVO_TITLE "MOLTREX(R) Tarnivo"

#define IDI_TARNIVO 1
#define IDI_CONVERTED 2

#define IDD_FORM1 100
#define IDC_STRINGGRID1 101
#define IDC_BUTTON1 102
#define IDC_BUTTON2 103
#define IDC_BUTTON3 104
#define IDC_BUTTON4 105

#define IDD_FORM2 200
#define IDC_LABEL1 201
#define IDC_LABEL2 202
#define IDC_LABELWWW 203
#define IDC_LABEL3 204
#define IDC_LABEL4 205
#define IDC_LABEL5 206

#define IDD_PROGRESS 300
#define IDC_PROGRESS_COUNT 301
#define IDC_PROGRESS_FILE 302
#define IDC_PROGRESS_BAR 303

#define IDM_LIST 400
#define IDM_REMOVE 401
#define IDM_REMOVE_ALL 402
