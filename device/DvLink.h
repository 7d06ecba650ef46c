/*
 * DvLink: the device library through which Quillet Transfer reaches the
 * files of a Quillet. It is a shared library ("DvLink.so" in the program
 * folder) loaded at run time; every entry point has C linkage and returns a
 * 32-bit integer, non-zero for success. After a 0, DV_GetErrorNumber and
 * DV_GetErrorMessage tell why.
 *
 * Devices. A Quillet is a mounted volume, or a simulated card attached with
 * `qlcard attach`, whose root holds ".quillet/device.ini". Simulated cards are
 * attached by a link in "<runtime folder>/cards/". A volume whose device.ini
 * names another maker is reported as error 13.
 *
 * Texts are NUL-terminated UTF-8. Buffers belong to the caller; every buffer
 * argument comes with the number of characters it may receive, one less than
 * its size, so that the terminating NUL always fits.
 *
 * Device paths use "\" between names. A path that begins with "\" is absolute
 * on the device ("\" alone is its root); a path may also begin with the root
 * text of DV_GetRootFolder; any other path is relative to the folder last
 * given to DV_ChangeCurrentFolder. Names are matched without regard to case,
 * as on the device's FAT card. A path naming ".." anywhere, a link, the
 * library's own ".quillet" folder or one of its temporary files is refused
 * with error 5: no path ever leads outside the card.
 *
 * Threads. The library keeps one current folder, one error and one batch for
 * the whole process: it is used by one thread at a time. The program keeps
 * to that by giving it to the worker of a long job for the job's length
 * (the window's thread leaves it alone meanwhile, except while the worker
 * waits for an answer from the window), and the progress callback runs on
 * the thread that called the library. The callback is asked after every
 * 128 KiB written, however the file is written: answering non-zero there
 * cancels the send.
 *
 * Writes are atomic: a file is written whole under a temporary name in its
 * target folder and only then renamed to its real name. A full card, a
 * cancelled send or a card removed during a send never leaves a partial file
 * under the real name.
 *
 * Durability is per batch, not per file: a send returns once the file has its
 * real name, before it is flushed to the medium. The caller ends every batch
 * of sends (one file or thousands) with DV_ConfirmBatch, which flushes the
 * card's file system once and, when asked, reads every copy back from the
 * medium. Only a file that DV_ConfirmBatch confirmed is known to be on the
 * card; a caller deletes a source only then. When the card is attached again
 * after it was pulled, temporary files left behind are swept away and the
 * attributes of files that are no longer there are forgotten.
 *
 * Conversions done by DV_SendFile and DV_SendFileEx:
 *  - ".txt": stored as UTF-8 text with CR LF line ends. The source may be
 *    UTF-8 (a byte-order mark is dropped), UTF-16 with a byte-order mark or
 *    without one (found by its zero bytes), or Windows-1252. A text of any
 *    size is converted piece by piece, in memory that does not grow with it.
 *    Unless the send options say "line oriented", a text folded at a fixed
 *    width has the lines of each paragraph joined with single blanks: the
 *    text has a wrap width when nearly all its lines keep to it and, where
 *    one line runs on into the next, the next line's first word would not
 *    have fitted; a line is joined to the next only where it reaches at
 *    least half that width and the next line's first word would not have
 *    fitted on it. A paragraph also ends at an empty line, and a line that
 *    begins with a blank or a tab starts a new one. A text with a paragraph
 *    a line (as most editors save text, and as documents and text books
 *    come) keeps its lines. The width is found from the first MiB.
 *  - Section markers: when the send options have markers on, the markers are
 *    read from "sections.ini" (section "Sections", keys "1", "2", ... up to
 *    the first missing or empty key) in the data folder the options name. A
 *    line whose text, after leading blanks, begins with a marker (compared
 *    without regard to case) as a whole word starts a section: the marker is
 *    followed by the line's end, a blank, a digit or a punctuation mark, not
 *    a letter ("Parties" does not start a section for the marker "Part"); a
 *    marker that ends in a sign ("***") may be followed by anything. The device marks a section by
 *    DV_SECTION_MARK (the byte 0x1D, "group separator") as the first byte of
 *    that line; the rest of the line is the section's heading as written. Any
 *    0x1D in the source is removed, so only markers start sections.
 *  - Documents: ".doc", ".docx", ".rtf", ".htm", ".html" (CvWord.so),
 *    ".odt", ".fodt" (CvOdt.so), ".epub" (CvEpub.so), ".pdf" (CvPdf.so),
 *    ".md", ".markdown" (CvMarkdown.so), extensions in any case: read by the
 *    filter plug-in of their kind in the library's own folder
 *    (device/FilterPlugin.h) and stored as a ".txt" is, with the same
 *    paragraphs and section markers. The caller names the file on the
 *    device; the program gives a converted document the extension ".txt".
 *    A document the filter cannot read fails with error 2 and leaves nothing
 *    on the card.
 *  - ".brf", ".brl": braille, stored byte for byte.
 *  - ".mp3", ".mp2", ".mpg", ".wav": audio, stored as it is.
 *  - ".aa": a protected audio book; the byte range start .. start + length of
 *    the source is stored (DV_SendFileEx).
 *  - A note (note flag 1) is stored byte for byte, so that note
 *    synchronisation gets back exactly what it sent.
 *
 * Firmware files given to DV_UpdateDevice are texts of lines that begin with
 * the line DV_FIRMWARE_SIGNATURE, followed by "Version=a.b.c.d"; the payload
 * follows. The device installs the firmware when it is next disconnected.
 *
 * Only one thread calls the library. The progress callback is called on that
 * thread from inside DV_SendFile and DV_SendFileEx.
 */
#ifndef QUILLET_DEVICE_DVLINK_H
#define QUILLET_DEVICE_DVLINK_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DV_API __attribute__((visibility("default")))

/* The library file in the program folder. */
#define DV_LIBRARY_FILE "DvLink.so"
#define DV_ENTRY_POINT_COUNT 34

/* The fixed argument of DV_IsConnected ("QLNK"); any other value is error 5. */
#define DV_CONNECT_KEY 0x514C4E4Bu
/* The fixed value at offset 20 of every DvSendOptions ("QLSO"). */
#define DV_SEND_OPTIONS_KEY 0x514C534Fu

#define DV_SEND_OPTIONS_SIZE 164 /* the record part of DvSendOptions */
#define DV_ATTRIBUTES_SIZE 44    /* the record part of DvAttributes */
#define DV_ATTRIBUTES_EX_SIZE 68
#define DV_VERSION_BUFFER_SIZE 50 /* the version buffer of DV_GetDeviceInfo */
/* Speech made from text (a ".wav" sent under an ".mp3" device name) is
 * stored as mono MP3 at this bit rate, in kbit/s, so a caller can tell how
 * much listening time the free space holds. */
#define DV_SPEECH_KBPS 64

/* DV_Exists kinds. */
#define DV_KIND_FOLDER 1
#define DV_KIND_FILE 2

/* Attribute flags. */
#define DV_FLAG_LOCKED 0x1u
#define DV_FLAG_NOTE 0x2u /* the file was sent as a note */

/* Progress phases given to the callback. */
#define DV_PHASE_CONVERT 2 /* the file is being prepared; done and total 0 and 1 */
#define DV_PHASE_WRITE 5   /* the data is being written; done and total in bytes */
#define DV_PHASE_VERIFY 6  /* DV_ConfirmBatch reads the copies back; done and total in bytes */

/* Error numbers. Only ever appended to, never renumbered. */
#define DV_OK 0
#define DV_ERR_SYSTEM 1         /* the sub-code is the system's error number */
#define DV_ERR_LIBRARY 2        /* the library's own text tells why */
#define DV_ERR_NOT_INITIALIZED 3
#define DV_ERR_NOT_CONNECTED 4
#define DV_ERR_BAD_PARAMETER 5
#define DV_ERR_NOT_IMPLEMENTED 6
#define DV_ERR_NOT_A_FILE 7     /* a file was required, a folder was given */
#define DV_ERR_NOT_A_FOLDER 8   /* a folder was required, a file was given */
#define DV_ERR_FOLDER_NOT_FOUND 9
#define DV_ERR_EXISTS 10
#define DV_ERR_OUTPUT_FOLDER 11 /* no Quillet, but DV_SetOutputFolder named a folder */
#define DV_ERR_SIGNATURE 12
#define DV_ERR_OTHER_DEVICE 13
#define DV_ERR_UNSUPPORTED_OS 14
#define DV_ERR_CANCELLED 15
/* A list did not fit the caller's buffer; see DV_GetFolders. */
#define DV_ERR_BUFFER_TOO_SMALL 16

/* Flags of DV_ConfirmBatch. */
#define DV_CONFIRM_VERIFY 0x1 /* read every copy back from the medium and compare it */

/* System error numbers used as sub-codes of error 1 (the platform numbers the
 * program's callers know). */
#define DV_SUBCODE_DISK_FULL 112
#define DV_SUBCODE_WRITE_FAULT 29

/* The first byte of a line that starts a section in a sent text. */
#define DV_SECTION_MARK '\x1d'
/* The first line of a firmware file. */
#define DV_FIRMWARE_SIGNATURE "QUILLET FIRMWARE"

/*
 * The progress callback, set by DV_Initialize. While a file is sent it gets
 * the phase, 0, the amount done, the total and 0. For files of 2 GiB and more
 * done and total are both scaled down by the same power of two. It is called
 * at least once at the start, again at least for every MiB converted or
 * written (so that a window stays responsive during a long file), and once
 * when all data is written, before the file gets its real name. While a text
 * is converted, done and total count the bytes of the source. A non-zero
 * answer cancels the send: the library removes what it wrote and fails with
 * error 15. DV_ConfirmBatch calls it too while it reads copies back (phase
 * DV_PHASE_VERIFY); a non-zero answer there leaves the files not yet read
 * unconfirmed and fails with error 15.
 */
typedef int32_t (*DvProgressCallback)(int32_t phase, int32_t reserved1, int32_t done,
                                      int32_t total, int32_t reserved2);

#pragma pack(push, 1)

/*
 * Attribute record of DV_GetAttributes and DV_SetAttributes. The caller sets
 * all bytes to 0 before a read and writes back only a record it has just read.
 * The 44 bytes from `flags` to `reserved40` are the record; a 32-bit slot
 * cannot hold an address of a 64-bit process, so the title buffer is named by
 * `title`, which follows the record, and the slot at offset 32 stays 0.
 */
typedef struct DvAttributes {
  uint32_t flags;          /* 0: DV_FLAG_LOCKED, DV_FLAG_NOTE */
  uint32_t reserved4;      /* 4 */
  uint32_t size;           /* 8: bytes of the file (0xFFFFFFFF when larger) */
  uint32_t reserved12;     /* 12 */
  uint32_t modified;       /* 16: seconds since 1970-01-01 00:00 UTC */
  uint32_t created;        /* 20: same unit */
  uint32_t reserved24;     /* 24 */
  uint32_t reserved28;     /* 28 */
  uint32_t titleSlot;      /* 32: kept 0; see `title` */
  int32_t titleCapacity;   /* 36: characters `title` can take, its size less one */
  uint32_t reserved40;     /* 40 */
  char* title;             /* 44: receives the title on a read, gives it on a write; may be null */
} DvAttributes;

/*
 * Extended attribute record of DV_GetAttributesEx and DV_SetAttributesEx,
 * zeroed before a read in the same way. A write stores the lock flag, the
 * times and the fields from offset 24 on; the size is the file's own.
 */
typedef struct DvAttributesEx {
  uint32_t flags;              /* 0 */
  uint32_t reserved4;          /* 4 */
  uint32_t size;               /* 8: bytes of the file on the device */
  uint32_t reserved12;         /* 12 */
  uint32_t modified;           /* 16 */
  uint32_t created;            /* 20 */
  uint32_t audioStart;         /* 24: where the copy of an audio book begins in its source */
  uint32_t reserved28;         /* 28 */
  uint32_t sourceSize;         /* 32: size of the whole source of an audio book */
  uint32_t readingPosition;    /* 36: the device's reading position in the copy */
  int16_t braillePageOffset;   /* 40: page offset of a braille file */
  uint16_t reserved42;         /* 42 */
  uint32_t reserved44[6];      /* 44 .. 67 */
} DvAttributesEx;

/*
 * Send options of DV_SendFile and DV_SendFileEx. The 164 bytes from `size`
 * to `tempFolderSlot` are the record; `size` must be 164 and `key`
 * DV_SEND_OPTIONS_KEY, or the send fails with error 5. The three texts that
 * the record names by address follow it as pointers (the 32-bit slots stay
 * 0); the library reads them only when `key` is right. They stay valid while
 * the file is sent.
 */
typedef struct DvSendOptions {
  uint32_t size;                 /* 0: 164 */
  uint32_t lineOriented;         /* 4 */
  uint32_t notSpokenWord;        /* 8: audio is music */
  uint32_t reserved12;           /* 12 */
  uint32_t sectionsOff;          /* 16: 1 when section markers are off */
  uint32_t key;                  /* 20: DV_SEND_OPTIONS_KEY */
  uint32_t dataFolderSlot;       /* 24: kept 0; see `dataFolder` */
  int16_t pageOffset;            /* 28: page offset of an audio range of a book */
  uint32_t reserved30;           /* 30 */
  uint32_t textBook;             /* 34: 1 for the text of a talking book */
  uint32_t audioStart;           /* 38: start of a book's audio range */
  uint32_t audioThrough;         /* 42: its through point */
  uint32_t audioTotal;           /* 46: total length of the book's audio */
  uint8_t reserved50[8];         /* 50 */
  uint32_t timeCompression;      /* 58 */
  uint32_t timeScale;            /* 62: speed x 100000 */
  uint32_t compressPauses;       /* 66 */
  uint32_t compressPausePercent; /* 70: percent x 1000 */
  uint32_t minPauseMs;           /* 74 */
  char status[50];               /* 78: a short text the library may write for the progress caption */
  char serial[20];               /* 128: serial number of the connected device as decimal text */
  uint32_t reserved148;          /* 148 */
  uint32_t sourcePathSlot;       /* 152: kept 0; see `sourcePath` */
  uint32_t audioBook;            /* 156: 1 for the audio of a talking book */
  uint32_t tempFolderSlot;       /* 160: kept 0; see `tempFolder` */
  const char* dataFolder;        /* 164: the folder that holds "sections.ini" */
  const char* sourcePath;        /* the source file's path */
  const char* tempFolder;        /* the program's temporary folder */
} DvSendOptions;

#pragma pack(pop)

/* Start-up; comes first. `reserved` and `options` are 0. Also forgets the
 * device, the current folder and the last error. */
DV_API int32_t DV_Initialize(DvProgressCallback callback, int32_t reserved, int32_t options);
/* A non-zero handle while a Quillet is attached; it stays the same while the
 * same card stays attached and changes when a card is attached again. */
DV_API int32_t DV_IsConnected(uint32_t key);
DV_API int32_t DV_GetDllInfo(char* buffer, int32_t capacity);
DV_API int32_t DV_ChangeCurrentFolder(const char* path);
DV_API int32_t DV_GetCurrentFolder(char* buffer, int32_t capacity);
/* Makes one level; the parent must exist. */
DV_API int32_t DV_MakeFolder(const char* path);
/* Removes an empty folder; `flags` is 1. */
DV_API int32_t DV_RemoveFolder(const char* path, int32_t flags);
/* Renames within the same folder; `newName` is a name, not a path. */
DV_API int32_t DV_RenameFolder(const char* path, const char* newName);
/* Names of the sub-folders ("." and ".." first) or of the files, each ending
 * in "\n", sorted without regard to case. `count` (may be null) receives the
 * number of names given. A list is only ever given whole: when it does not
 * fit `capacity`, the call fails with DV_ERR_BUFFER_TOO_SMALL, the buffer
 * holds an empty text, and both `count` and the sub-code of
 * DV_GetErrorNumber receive the capacity the whole list needs (its length in
 * bytes without the terminating NUL); the caller asks again with a buffer of
 * that size plus one. */
DV_API int32_t DV_GetFolders(const char* path, char* buffer, int32_t capacity, int32_t* count);
DV_API int32_t DV_GetFiles(const char* path, char* buffer, int32_t capacity, int32_t* count);
DV_API int32_t DV_GetRootFolder(char* buffer, int32_t capacity);
/* `title` may be null; `note` is 1 for a note. */
DV_API int32_t DV_SendFile(const char* pcPath, const char* devicePath, const char* title,
                           DvSendOptions* options, int32_t note);
DV_API int32_t DV_RemoveFile(const char* path);
DV_API int32_t DV_RenameFile(const char* path, const char* newName);
/* `kind` receives DV_KIND_FOLDER or DV_KIND_FILE; 0 and a failure when absent. */
DV_API int32_t DV_Exists(const char* path, int32_t* kind);
DV_API int32_t DV_IsLocked(const char* path, int32_t* locked);
/* A locked folder cannot be removed or renamed. */
DV_API int32_t DV_LockFolder(const char* path, int32_t lock);
/* A locked file cannot be removed, renamed or replaced. */
DV_API int32_t DV_LockFile(const char* path, int32_t lock);
DV_API int32_t DV_GetAttributes(const char* path, DvAttributes* record);
DV_API int32_t DV_SetAttributes(const char* path, const DvAttributes* record);
DV_API int32_t DV_GetAvailableSpace(uint64_t* freeBytes, uint64_t* totalBytes);
DV_API int32_t DV_GetSpaceString(char* freeText, int32_t freeCapacity, char* totalText,
                                 int32_t totalCapacity);
/* Whether DV_SendFile can send the PC file; `reserved` is 0. */
DV_API int32_t DV_CanBeFiltered(const char* pcPath, int32_t reserved);
/* The title from the file's own metadata, or an empty text. */
DV_API int32_t DV_GetDefaultFileTitle(const char* pcPath, char* buffer, int32_t capacity);
DV_API int32_t DV_GetErrorMessage(char* buffer, int32_t capacity);
/* The last error number; `subCode` (may be null) receives its sub-code. */
DV_API int32_t DV_GetErrorNumber(int32_t* subCode);
/* A PC folder that receives sends while no Quillet is attached; an empty text
 * or null forgets it. Other device calls then fail with error 11. */
DV_API int32_t DV_SetOutputFolder(const char* folder);
/* The dotted firmware version into `version` (DV_VERSION_BUFFER_SIZE bytes)
 * and the serial number. */
DV_API int32_t DV_GetDeviceInfo(char* version, uint32_t* serial);
DV_API int32_t DV_UpdateDevice(const char* firmwarePath);
/* Whether DV_SendFileEx has more to offer for the PC file than DV_SendFile
 * (audio and protected audio books). */
DV_API int32_t DV_CanBeFilteredEx(const char* pcPath, int32_t reserved);
/* `start` and `length` are byte values of the source (callers call the length
 * "end"); start 0 and length -1 send the whole file. They apply to protected
 * audio books (".aa"); other files are sent whole. */
DV_API int32_t DV_SendFileEx(const char* pcPath, const char* devicePath, const char* title,
                             int32_t start, int32_t length, int32_t protectedAudio,
                             DvSendOptions* options);
DV_API int32_t DV_GetAttributesEx(const char* path, DvAttributesEx* record);
DV_API int32_t DV_SetAttributesEx(const char* path, const DvAttributesEx* record);
/*
 * Ends a batch: flushes everything the library wrote to the card since the
 * last DV_ConfirmBatch (the files sent, their folders and attributes) with one
 * flush of the card's file system. With DV_CONFIRM_VERIFY it then reads every
 * file sent in the batch back from the medium (its cached pages dropped first)
 * and compares it: a copied file with its source, which must also be
 * unchanged since it was sent; a converted file (text, re-timed audio) with
 * the hash of the converted bytes taken while they were written.
 * Returns 1 when every file of the batch is confirmed on the card. On 0 the
 * last error tells why (error 4 when the card left before or during the
 * flush) and `unconfirmed` receives the PC paths, as given to DV_SendFile or
 * DV_SendFileEx, of the files that are not confirmed, each ending in "\n": all
 * of the batch when the flush failed, else those whose copy did not match.
 * Names that do not fit are left out; `count` (may be null) receives the
 * number of unconfirmed files, which is then larger than the lines given.
 * `unconfirmed` may be null with `capacity` 0. The batch is forgotten either
 * way; the next send begins a new one.
 */
DV_API int32_t DV_ConfirmBatch(int32_t flags, char* unconfirmed, int32_t capacity, int32_t* count);

#ifdef __cplusplus
}  /* extern "C" */
#endif

/* The layouts that cross the boundary. */
#ifdef __cplusplus
#define DV_STATIC_ASSERT static_assert
#else
#define DV_STATIC_ASSERT _Static_assert
#endif
DV_STATIC_ASSERT(offsetof(DvAttributes, size) == 8, "attributes: size");
DV_STATIC_ASSERT(offsetof(DvAttributes, modified) == 16, "attributes: modified");
DV_STATIC_ASSERT(offsetof(DvAttributes, created) == 20, "attributes: created");
DV_STATIC_ASSERT(offsetof(DvAttributes, titleSlot) == 32, "attributes: title slot");
DV_STATIC_ASSERT(offsetof(DvAttributes, titleCapacity) == 36, "attributes: title capacity");
DV_STATIC_ASSERT(offsetof(DvAttributes, title) == DV_ATTRIBUTES_SIZE, "attributes: 44-byte record");
DV_STATIC_ASSERT(sizeof(DvAttributes) == DV_ATTRIBUTES_SIZE + sizeof(char*), "attributes: tail");
DV_STATIC_ASSERT(offsetof(DvAttributesEx, size) == 8, "extended: size");
DV_STATIC_ASSERT(offsetof(DvAttributesEx, audioStart) == 24, "extended: audio start");
DV_STATIC_ASSERT(offsetof(DvAttributesEx, sourceSize) == 32, "extended: source size");
DV_STATIC_ASSERT(offsetof(DvAttributesEx, readingPosition) == 36, "extended: reading position");
DV_STATIC_ASSERT(offsetof(DvAttributesEx, braillePageOffset) == 40, "extended: page offset");
DV_STATIC_ASSERT(sizeof(DvAttributesEx) == DV_ATTRIBUTES_EX_SIZE, "extended: 68 bytes");
DV_STATIC_ASSERT(offsetof(DvSendOptions, lineOriented) == 4, "options: line oriented");
DV_STATIC_ASSERT(offsetof(DvSendOptions, notSpokenWord) == 8, "options: not spoken word");
DV_STATIC_ASSERT(offsetof(DvSendOptions, sectionsOff) == 16, "options: sections off");
DV_STATIC_ASSERT(offsetof(DvSendOptions, key) == 20, "options: key");
DV_STATIC_ASSERT(offsetof(DvSendOptions, dataFolderSlot) == 24, "options: data folder");
DV_STATIC_ASSERT(offsetof(DvSendOptions, pageOffset) == 28, "options: page offset");
DV_STATIC_ASSERT(offsetof(DvSendOptions, reserved30) == 30, "options: 30");
DV_STATIC_ASSERT(offsetof(DvSendOptions, textBook) == 34, "options: text book");
DV_STATIC_ASSERT(offsetof(DvSendOptions, audioStart) == 38, "options: audio start");
DV_STATIC_ASSERT(offsetof(DvSendOptions, audioThrough) == 42, "options: audio through");
DV_STATIC_ASSERT(offsetof(DvSendOptions, audioTotal) == 46, "options: audio total");
DV_STATIC_ASSERT(offsetof(DvSendOptions, timeCompression) == 58, "options: time compression");
DV_STATIC_ASSERT(offsetof(DvSendOptions, timeScale) == 62, "options: time scale");
DV_STATIC_ASSERT(offsetof(DvSendOptions, compressPauses) == 66, "options: compress pauses");
DV_STATIC_ASSERT(offsetof(DvSendOptions, compressPausePercent) == 70, "options: pause percent");
DV_STATIC_ASSERT(offsetof(DvSendOptions, minPauseMs) == 74, "options: minimum pause");
DV_STATIC_ASSERT(offsetof(DvSendOptions, status) == 78, "options: status");
DV_STATIC_ASSERT(offsetof(DvSendOptions, serial) == 128, "options: serial");
DV_STATIC_ASSERT(offsetof(DvSendOptions, sourcePathSlot) == 152, "options: source path");
DV_STATIC_ASSERT(offsetof(DvSendOptions, audioBook) == 156, "options: audio book");
DV_STATIC_ASSERT(offsetof(DvSendOptions, tempFolderSlot) == 160, "options: temp folder");
DV_STATIC_ASSERT(offsetof(DvSendOptions, dataFolder) == DV_SEND_OPTIONS_SIZE, "options: 164-byte record");
DV_STATIC_ASSERT(sizeof(DvSendOptions) == DV_SEND_OPTIONS_SIZE + 3 * sizeof(char*), "options: tail");
#undef DV_STATIC_ASSERT

#endif /* QUILLET_DEVICE_DVLINK_H */
