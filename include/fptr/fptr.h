#ifndef FPTR_FPTR_H
#define FPTR_FPTR_H
/*
 * fptr/fptr.h: the fiscal printer from C (and from any language with a foreign-function
 * interface). A printer is an opaque handle; documents go in and results come out as JSON
 * text in UTF-8: the receipt document and the result are those of the print service
 * (docs/api.md).
 *
 * Return values of the calls that print:
 *   0                 done (a receipt: printed);
 *   a positive value  the printer refused or failed: the OPOS result code of the failing call
 *                     (106, 111, 114, ...), or FPTR_FAILED when the failure has no such code
 *                     (an outcome that cannot be told, a counter that cannot be read); the
 *                     reason is in the result and in fptr_last_error();
 *   a negative value  refused before the printer was touched: FPTR_E_NULL (a null handle or
 *                     argument), FPTR_E_DOCUMENT (bad JSON, or a document the printer cannot
 *                     take: a missing field, an unmapped payment type, ...), FPTR_E_INTERNAL.
 * A result text is given in *result_json whenever result_json is not null, also on failure
 * (except for FPTR_E_NULL); free it with fptr_free().
 *
 * Thread rules: a handle is used by one thread at a time (calls on it are not synchronised);
 * different handles may be used from different threads at once. fptr_open_error() is kept
 * per thread. The text of fptr_last_error() stays valid until the next call on that handle.
 * No call blocks longer than the printer's own time-outs (and the device key's "BusyTimeout").
 */
#include "fptr/export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct fptr_printer fptr_printer;

#define FPTR_OK 0
#define FPTR_FAILED 1
#define FPTR_E_NULL (-1)
#define FPTR_E_DOCUMENT (-2)
#define FPTR_E_INTERNAL (-3)

/* Opens, claims and enables the device of that name (its key in the configuration file).
 * registry_path: a .reg file; NULL: the default search of `fptr run` (FPTR_REGISTRY, then
 * /etc/opos/registry.reg). NULL on failure, with the reason in fptr_open_error(). */
FPTR_API fptr_printer* fptr_open(const char* device, const char* registry_path);
/* The reason the last fptr_open() of this thread failed ("" when it did not). */
FPTR_API const char* fptr_open_error(void);
/* Releases the device and frees the handle; NULL is ignored. */
FPTR_API void fptr_close(fptr_printer* printer);

/* A sales receipt; receipt_json is the receipt document. */
FPTR_API int fptr_print_receipt(fptr_printer* printer, const char* receipt_json, char** result_json);
/* A reversal (refund) receipt: the receipt document with the original receipt's fields. */
FPTR_API int fptr_print_reversal_receipt(fptr_printer* printer, const char* receipt_json, char** result_json);
FPTR_API int fptr_x_report(fptr_printer* printer, char** result_json);
FPTR_API int fptr_z_report(fptr_printer* printer, char** result_json);
FPTR_API int fptr_duplicate(fptr_printer* printer, char** result_json);
/* Cash in (deposit) and cash out (withdraw) of an amount above 0. */
FPTR_API int fptr_cash_in(fptr_printer* printer, double amount, char** result_json);
FPTR_API int fptr_cash_out(fptr_printer* printer, double amount, char** result_json);
/* Sets the printer's clock: local_date_time is YYYY-MM-DDTHH:MM:SS. */
FPTR_API int fptr_set_date_time(fptr_printer* printer, const char* local_date_time, char** result_json);
/* The result with the printer's state: deviceDateTime, paper, cover, printerState,
 * receiptOpen, fiscalMemoryLeft. */
FPTR_API int fptr_status(fptr_printer* printer, char** result_json);
/* The result with what the printer is: serialNumber, firmwareVersion, the text widths, the
 * supported payment types, uri, ... */
FPTR_API int fptr_info(fptr_printer* printer, char** result_json);
/* The fiscal receipt counter: the result with receiptCounter {receipts, lastZReport}. */
FPTR_API int fptr_read_counter(fptr_printer* printer, char** result_json);
/* Cancels a receipt left open on the printer: the result with wasOpen. */
FPTR_API int fptr_cancel_open_receipt(fptr_printer* printer, char** result_json);

/* Frees a text this library gave; NULL is ignored. */
FPTR_API void fptr_free(char* text);
/* The text of the last failure on this handle ("" when the last call succeeded). */
FPTR_API const char* fptr_last_error(fptr_printer* printer);
/* The library's version, "major.minor.patch". */
FPTR_API const char* fptr_version(void);

#ifdef __cplusplus
}
#endif

#endif /* FPTR_FPTR_H */
