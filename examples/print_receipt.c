/* Prints one receipt through the C API: print_receipt_c DEVICE REGISTRY_FILE */
#include <stdio.h>

#include <fptr/fptr.h>

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s DEVICE REGISTRY_FILE\n", argv[0]);
    return 2;
  }
  fptr_printer* printer = fptr_open(argv[1], argv[2]);
  /* Without a handle there is no printer to ask, so the reason comes from fptr_open_error instead
     of fptr_last_error. */
  if (!printer) {
    fprintf(stderr, "cannot open %s: %s\n", argv[1], fptr_open_error());
    return 1;
  }
  const char* receipt =
      "{\"uniqueSaleNumber\": \"EXAMPLE-C-1\","
      " \"items\": [{\"text\": \"Bread\", \"quantity\": 1, \"unitPrice\": 1.50, \"taxGroup\": 2}],"
      " \"payments\": [{\"paymentType\": \"cash\"}]}";
  /* Set to NULL because fptr_free below runs after a failed print too. */
  char* result = NULL;
  const int rc = fptr_print_receipt(printer, receipt, &result);
  if (rc == 0) {
    printf("%s\n", result);
  } else {
    /* The error text is asked of the printer, so this must come before fptr_close. */
    fprintf(stderr, "not printed (%d): %s\n", rc, fptr_last_error(printer));
  }
  fptr_free(result);
  fptr_close(printer);
  return rc == 0 ? 0 : 1;
}
