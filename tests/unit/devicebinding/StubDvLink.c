/* A stand-in device library for the binding's tests. Built several times,
 * each time without the entry point at position OMIT, to show how the binding
 * treats a library that lacks one. Its answers are set with Stub_Configure. */
#include <stdlib.h>
#include <string.h>

#include "device/DvLink.h"

#ifndef OMIT
/* No entry point has position -1, so a build that leaves OMIT unset keeps them all. Each guard
   below compares OMIT with its entry point's position: a build with OMIT set to 9 lacks
   DV_GetFiles and nothing else. */
#define OMIT -1
#endif

/* DV_Initialize, DV_IsConnected, DV_GetErrorMessage and DV_GetErrorNumber do not look at this
   flag, so a test can still connect and ask for the error while the other calls fail. */
static int failAll;
static int32_t lastCode, lastSub;
static char lastText[256] = "Stub error";
static char firmware[DV_VERSION_BUFFER_SIZE] = "1.4.7.12";
static int setCalls;
static DvAttributes stored = {0, 0, 1234, 0, 1000, 900, 0, 0, 0, 0, 0, 0};
static DvAttributesEx storedEx;

/* fail: every call fails, after writing "junk" into its text buffers. */
DV_API void Stub_Configure(int fail, int32_t code, int32_t sub, const char* text, const char* version) {
  failAll = fail;
  lastCode = code;
  lastSub = sub;
  /* The last byte of each array is never written and stays zero, which ends even a text that had
     to be cut. strncpy fills the rest with zeros, so nothing of a longer earlier text remains. */
  strncpy(lastText, text, sizeof lastText - 1);
  strncpy(firmware, version, sizeof firmware - 1);
}
DV_API int Stub_SetCalls(void) { return setCalls; }

/* The file list DV_GetFiles gives, whole or not at all, as the library does;
 * `growth` is added to it once, after the first answer that the buffer was too small (a
 * folder that fills while it is listed). Null: the usual "a.txt\n". */
static char* files;
static char* growth;
static int listCalls;
/* Keeps its own copies, so the caller's strings may go away afterwards. The count of listings
   starts again at zero with each new list. */
DV_API void Stub_SetFiles(const char* list, const char* grow) {
  free(files);
  free(growth);
  files = list ? strdup(list) : NULL;
  growth = grow ? strdup(grow) : NULL;
  listCalls = 0;
}
DV_API int Stub_ListCalls(void) { return listCalls; }
DV_API uint32_t Stub_StoredModified(void) { return stored.modified; }
DV_API int16_t Stub_StoredWord(void) { return storedEx.braillePageOffset; }

/* The capacity does not count the terminator: the buffer must hold capacity + 1 bytes, since the
   zero goes to buffer[capacity]. Longer text is cut there without an error. */
static int32_t Text(char* buffer, int32_t capacity, const char* text) {
  strncpy(buffer, failAll ? "junk" : text, (size_t)capacity);
  buffer[capacity] = '\0';
  return failAll ? 0 : 1;
}

#if OMIT != 0
DV_API int32_t DV_Initialize(DvProgressCallback c, int32_t r, int32_t o) { (void)c; (void)r; (void)o; return 1; }
#endif
#if OMIT != 1
DV_API int32_t DV_IsConnected(uint32_t key) { return key == DV_CONNECT_KEY ? 99 : 0; }
#endif
#if OMIT != 2
DV_API int32_t DV_GetDllInfo(char* b, int32_t n) { return Text(b, n, "Stub\nlibrary\n"); }
#endif
#if OMIT != 3
DV_API int32_t DV_ChangeCurrentFolder(const char* p) { (void)p; return !failAll; }
#endif
#if OMIT != 4
DV_API int32_t DV_GetCurrentFolder(char* b, int32_t n) { return Text(b, n, "\\"); }
#endif
#if OMIT != 5
DV_API int32_t DV_MakeFolder(const char* p) { (void)p; return !failAll; }
#endif
#if OMIT != 6
DV_API int32_t DV_RemoveFolder(const char* p, int32_t f) { (void)p; (void)f; return !failAll; }
#endif
#if OMIT != 7
DV_API int32_t DV_RenameFolder(const char* p, const char* n) { (void)p; (void)n; return !failAll; }
#endif
#if OMIT != 8
DV_API int32_t DV_GetFolders(const char* p, char* b, int32_t n, int32_t* c) {
  (void)p; (void)c; return Text(b, n, "..\n.\nBooks\n");
}
#endif
#if OMIT != 9
DV_API int32_t DV_GetFiles(const char* p, char* b, int32_t n, int32_t* c) {
  (void)p;
  ++listCalls;
  /* With no list set, or when calls are to fail, the answer comes from Text and the stored error
     numbers stay as Stub_Configure left them. */
  if (!files || failAll) return Text(b, n, "a.txt\n");
  size_t length = strlen(files);
  /* A list of exactly n bytes still fits, because the terminator has its place beyond n. */
  if (length > (size_t)n) {
    b[0] = '\0';
    if (c) *c = (int32_t)length;
    lastCode = DV_ERR_BUFFER_TOO_SMALL;
    /* The length needed is given twice, through the count pointer and as the sub-code, so a caller
       can learn it from either. */
    lastSub = (int32_t)length;
    /* Growing after the length was reported makes that length out of date. With a list of 10 bytes
       and a growth of 5, a retry with n = 10 fails again and reports 15, and a third call with n =
       15 succeeds. */
    if (growth) {
      files = realloc(files, length + strlen(growth) + 1);
      strcat(files, growth);
      /* Cleared once used, so the list grows a single time and a caller that keeps retrying comes
         to an end. */
      free(growth);
      growth = NULL;
    }
    return 0;
  }
  memcpy(b, files, length + 1);
  return 1;
}
#endif
#if OMIT != 10
DV_API int32_t DV_GetRootFolder(char* b, int32_t n) { return Text(b, n, "/media/QUILLET"); }
#endif
#if OMIT != 11
DV_API int32_t DV_SendFile(const char* a, const char* b, const char* t, DvSendOptions* o, int32_t n) {
  (void)a; (void)b; (void)t; (void)o; (void)n; return !failAll;
}
#endif
#if OMIT != 12
DV_API int32_t DV_RemoveFile(const char* p) { (void)p; return !failAll; }
#endif
#if OMIT != 13
DV_API int32_t DV_RenameFile(const char* p, const char* n) { (void)p; (void)n; return !failAll; }
#endif
#if OMIT != 14
DV_API int32_t DV_Exists(const char* p, int32_t* k) { (void)p; *k = DV_KIND_FILE; return !failAll; }
#endif
#if OMIT != 15
DV_API int32_t DV_IsLocked(const char* p, int32_t* l) { (void)p; *l = 0; return !failAll; }
#endif
#if OMIT != 16
DV_API int32_t DV_LockFolder(const char* p, int32_t l) { (void)p; (void)l; return !failAll; }
#endif
#if OMIT != 17
DV_API int32_t DV_LockFile(const char* p, int32_t l) { (void)p; (void)l; return !failAll; }
#endif
#if OMIT != 18
DV_API int32_t DV_GetAttributes(const char* p, DvAttributes* r) {
  (void)p;
  if (failAll) return 0;
  /* The title pointer belongs to the caller, and copying the whole record would overwrite it with
     the stored null. It is saved first and put back; the title's text is not written. */
  char* title = r->title;
  *r = stored;
  r->title = title;
  return 1;
}
#endif
#if OMIT != 19
/* The record is counted and stored even when the call then reports failure. The title pointer is
   dropped, as the caller's text may not outlive the call. */
DV_API int32_t DV_SetAttributes(const char* p, const DvAttributes* r) {
  (void)p; ++setCalls; stored = *r; stored.title = 0; return !failAll;
}
#endif
#if OMIT != 20
DV_API int32_t DV_GetAvailableSpace(uint64_t* f, uint64_t* t) { *f = 10; *t = 20; return !failAll; }
#endif
#if OMIT != 21
DV_API int32_t DV_GetSpaceString(char* f, int32_t fn, char* t, int32_t tn) {
  /* Both texts are written in either case. One flag decides both results, so returning the second
     answers for the two. */
  Text(f, fn, "10 bytes"); return Text(t, tn, "20 bytes");
}
#endif
#if OMIT != 22
DV_API int32_t DV_CanBeFiltered(const char* p, int32_t r) { (void)p; (void)r; return !failAll; }
#endif
#if OMIT != 23
DV_API int32_t DV_GetDefaultFileTitle(const char* p, char* b, int32_t n) { (void)p; return Text(b, n, "A title"); }
#endif
#if OMIT != 24
DV_API int32_t DV_GetErrorMessage(char* b, int32_t n) {
  strncpy(b, lastText, (size_t)n);
  b[n] = '\0';
  return 1;
}
#endif
#if OMIT != 25
DV_API int32_t DV_GetErrorNumber(int32_t* sub) { *sub = lastSub; return lastCode; }
#endif
#if OMIT != 26
DV_API int32_t DV_SetOutputFolder(const char* p) { (void)p; return !failAll; }
#endif
#if OMIT != 27
/* Passing one less than the buffer's size puts the terminator in its last byte. */
DV_API int32_t DV_GetDeviceInfo(char* v, uint32_t* serial) {
  *serial = 77; return Text(v, DV_VERSION_BUFFER_SIZE - 1, firmware);
}
#endif
#if OMIT != 28
DV_API int32_t DV_UpdateDevice(const char* p) { (void)p; return !failAll; }
#endif
#if OMIT != 29
DV_API int32_t DV_CanBeFilteredEx(const char* p, int32_t r) { (void)p; (void)r; return !failAll; }
#endif
#if OMIT != 30
DV_API int32_t DV_SendFileEx(const char* a, const char* b, const char* t, int32_t s, int32_t e, int32_t p,
                             DvSendOptions* o) {
  (void)a; (void)b; (void)t; (void)s; (void)e; (void)p; (void)o; return !failAll;
}
#endif
#if OMIT != 31
DV_API int32_t DV_GetAttributesEx(const char* p, DvAttributesEx* r) {
  (void)p;
  if (failAll) return 0;
  *r = storedEx;
  /* These two fields always read back as 36 and 24, whatever was set; the others come from the
     last DV_SetAttributesEx. */
  r->readingPosition = 36;
  r->audioStart = 24;
  return 1;
}
#endif
#if OMIT != 32
DV_API int32_t DV_SetAttributesEx(const char* p, const DvAttributesEx* r) {
  (void)p; ++setCalls; storedEx = *r; return !failAll;
}
#endif
#if OMIT != 33
DV_API int32_t DV_ConfirmBatch(int32_t flags, char* b, int32_t n, int32_t* count) {
  (void)flags;
  /* On failure the count is 2 while a single path is listed, so the caller meets a list that is
     shorter than its count. */
  if (count) *count = failAll ? 2 : 0;
  if (b && n > 0) strncpy(b, failAll ? "/pc/a.txt\n" : "", (size_t)n);
  return !failAll;
}
#endif
