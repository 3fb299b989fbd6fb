#pragma once
// Identifiers of the progress dialog resource. Plain macros: the resource compiler reads
// this header too (the dialog template is in the module's resource script).
#define FPTR_IDD_PROGRESS 100
#define FPTR_IDC_PROGRESS_BAR 101
#define FPTR_IDC_PROGRESS_TEXT 102
