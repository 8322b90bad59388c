// nfs.cpp - the NFS version 2 decoder (program 100003, RFC 1094): file
// handles, names, settable and file attributes with their times, read and
// write arguments, directory listings and file-system statistics.
#include "program_layer.h"
#include "qpdrpc_entries.h"

namespace qmx::rpc {

namespace {

const char *const kProcedureNames[] = {
    "NFS_NULL",   "NFS_GETATTR", "NFS_SETATTR", "NFS_ROOT",   "NFS_LOOKUP",  "NFS_READLINK",
    "NFS_READ",   "NFS_WRITECACHE", "NFS_WRITE", "NFS_CREATE", "NFS_REMOVE", "NFS_RENAME",
    "NFS_LINK",   "NFS_SYMLINK", "NFS_MKDIR",   "NFS_RMDIR",  "NFS_READDIR", "NFS_STATFS"};

constexpr ValueName kFileTypes[] = {{0, "NFNON"}, {1, "NFREG"}, {2, "NFDIR"},
                                    {3, "NFBLK"}, {4, "NFCHR"}, {5, "NFLNK"}};
constexpr ValueName kRemoveStatus[] = {{0, "NFS_OK"},        {2, "NFSERR_NOENT"},  {5, "NFSERR_IO"},
                                       {13, "NFSERR_ACCES"}, {20, "NFSERR_NOTDIR"}, {21, "NFSERR_ISDIR"},
                                       {63, "NFSERR_NAMETOOLONG"}, {30, "NFSERR_ROFS"}, {70, "NFSERR_STALE"}};
constexpr ValueName kDirReadStatus[] = {{0, "NFS_OK"},        {2, "NFSERR_NOENT"},   {5, "NFSERR_IO"},
                                        {13, "NFSERR_ACCES"}, {20, "NFSERR_NOTDIR"}, {70, "NFSERR_STALE"}};

constexpr XdrRow kAttributes[] = {
    row::Named("File Type : %u %s", kFileTypes),
    row::Unsigned("Fattr Mode : %u"),
    row::Unsigned("Fattr nlink : %u"),
    row::Unsigned("Fattr uid : %u"),
    row::Unsigned("Fattr gid : %u"),
    row::Unsigned("Fattr size : %u"),
    row::Unsigned("Fattr blocksize : %u"),
    row::Unsigned("Fattr rdev : %u"),
    row::Unsigned("Fattr blocks : %u"),
    row::Unsigned("Fattr fsid : %u"),
    row::Unsigned("Fattr nodid : %u"),
    row::Time("Last Accessed Time: %d-%s-%d %d:%d:%d GMT"),
    row::Time("Last Modified Time: %d-%s-%d %d:%d:%d GMT"),
    row::Time("Last Change Time: %d-%s-%d %d:%d:%d GMT"),
};

// ---- Calls ------------------------------------------------------------------

constexpr XdrRow kNullCall[] = {row::Heading("NFS Procedure 0 No Parameters")};
constexpr XdrRow kHandleCall[] = {row::Handle("File Handle :  ")};
// Settable attributes, as SETATTR and CREATE show them.
constexpr XdrRow kSetAttributes[] = {
    row::Signed("SETATTR mode: %d"),
    row::Signed("SETATTR uid: %d"),
    row::Signed("SETATTR gid: %d"),
    row::Signed("SETATTR size: %d"),
    row::Time("Last Access Time: %d-%s-%d %d:%d:%d GMT"),
    row::Time("Last Modified Time: %d-%s-%d %d:%d:%d GMT"),
};
constexpr XdrRow kSetAttrCall[] = {row::Handle("File Handle :  "), row::Include(kSetAttributes)};
constexpr XdrRow kLookupCall[] = {row::Handle("File Handle :  "),
                                  row::CountTextSpan("Lookup File Name(%d bytes): %s")};
constexpr XdrRow kReadCall[] = {
    row::HandleShortHex("File Handle :  "),
    row::Signed("ReadArgs offset: %d"),
    row::Signed("ReadArgs count: %d"),
    row::Signed("ReadArgs dummy: %d"),
};
constexpr XdrRow kWriteCall[] = {
    row::Handle("File Handle :  "),
    row::Signed("WriteArgs begoffset: %d"),
    row::Signed("WriteArgs offset: %d"),
    row::Signed("WriteArgs totcount: %d"),
    row::Signed("WriteArgs count: %d"),
    row::Data("WriteArgs Data"),
};
constexpr XdrRow kCreateCall[] = {row::Handle("File Handle :  "), row::CountText("Create File Name(%d bytes): %s"),
                                  row::Include(kSetAttributes)};
constexpr XdrRow kRemoveCall[] = {row::Handle("File Handle :  "),
                                  row::CountText("Remove File Name(%d bytes): %s")};
// The second name repeats the first one's label.
constexpr XdrRow kRenameCall[] = {
    row::Handle("From File Handle :  "),
    row::CountTextSpan("From File Name(%d bytes): %s"),
    row::Handle("To File Handle :  "),
    row::CountTextSpan("From File Name(%d bytes): %s"),
};
constexpr XdrRow kMkdirCall[] = {
    row::Handle("File Handle :  "),
    row::CountText("Make Directory Name(%u bytes): %s"),
    row::Unsigned("File Mode: %u"),
    row::Unsigned("User ID: %u"),
    row::Unsigned("Group ID: %u"),
    row::Unsigned("Size: %u"),
    row::Time("Last Accessed Time: %d-%s-%d %d:%d:%d GMT"),
    row::Time("Last Modified Time: %d-%s-%d %d:%d:%d GMT"),
};
constexpr XdrRow kRmdirCall[] = {row::Handle("File Handle :  "),
                                 row::CountText("Remove Directory Name(%u bytes): %s")};
constexpr XdrRow kReaddirCall[] = {
    row::Handle("File Handle :  "),
    row::Unsigned("Cookie Pointer: %08X"),
    row::Unsigned("Directory Byte Count: %u"),
};

// ---- Replies ----------------------------------------------------------------

constexpr XdrRow kNullReply[] = {row::Heading("NFS Procedure 0 Reply")};
constexpr XdrRow kAttrReply[] = {row::Unsigned("status : %u"), row::ContinueIf(0), row::Include(kAttributes)};
constexpr XdrRow kDirOpReply[] = {row::Unsigned("status : %u"), row::ContinueIf(0), row::Handle("File Handle :  "),
                                  row::Include(kAttributes)};
constexpr XdrRow kReadReply[] = {row::Unsigned("status : %u"), row::ContinueIf(0), row::Include(kAttributes),
                                 row::Signed("Bytes of Data: %d"), row::Data("Read Data")};
constexpr XdrRow kRemoveReply[] = {row::Named("Remove results: %u %s", kRemoveStatus)};
constexpr XdrRow kRenameReply[] = {row::Named("Rename results: %u %s", kRemoveStatus)};
constexpr XdrRow kRmdirReply[] = {row::Named("Remove Directory results: %u %s", kRemoveStatus)};

constexpr XdrRow kDirectoryEntry[] = {
    row::Unsigned("Entry FileId : %u"),
    row::Text("Entry Name : %s"),
    row::Unsigned("Entry Cookie : %08X"),
};
constexpr XdrRow kEndOfDirectory[] = {row::Unsigned("Boolean eof : %u")};
constexpr int32_t kDirectoryEntryLines = 3;

// The READDIR entry list. An entry is shown only while its lines leave room
// for one more (the end-of-file line), so the 200-line budget holds at
// most 65 entries; a list cut by the budget or the frame ends without it.
void ReaddirWalk(XdrWalk &walk) {
    while (ListFollows(walk)) {
        if (walk.out.linesLeft() < kDirectoryEntryLines + 1) return;
        RunRows(walk, kDirectoryEntry);
    }
    RunRows(walk, kEndOfDirectory);
}

constexpr XdrRow kReaddirReply[] = {row::Heading("NFS_READDIR 16 Reply"),
                                    row::Named("Return Value: %u (%s)", kDirReadStatus), row::ContinueIf(0),
                                    row::Walk(ReaddirWalk)};
constexpr XdrRow kStatfsReply[] = {
    row::Unsigned("STATFS status: %u"),    row::Unsigned("STATFS trfrsize: %u"),
    row::Unsigned("STATFS blocksize: %u"), row::Unsigned("STATFS blocks: %u"),
    row::Unsigned("STATFS blockfree: %u"), row::Unsigned("STATFS blocksavail: %u"),
};

constexpr ProcedureRows kProcedures[] = {
    {kNullCall, kNullReply},       // 0 NULL
    {kHandleCall, kAttrReply},     // 1 GETATTR
    {kSetAttrCall, kAttrReply},    // 2 SETATTR
    {},                            // 3 ROOT
    {kLookupCall, kDirOpReply},    // 4 LOOKUP
    {},                            // 5 READLINK
    {kReadCall, kReadReply},       // 6 READ
    {},                            // 7 WRITECACHE
    {kWriteCall, kAttrReply},      // 8 WRITE
    {kCreateCall, kDirOpReply},    // 9 CREATE
    {kRemoveCall, kRemoveReply},   // 10 REMOVE
    {kRenameCall, kRenameReply},   // 11 RENAME
    {},                            // 12 LINK
    {},                            // 13 SYMLINK
    {kMkdirCall, kDirOpReply},     // 14 MKDIR
    {kRmdirCall, kRmdirReply},     // 15 RMDIR
    {kReaddirCall, kReaddirReply}, // 16 READDIR
    {kHandleCall, kStatfsReply},   // 17 STATFS
};
static_assert(std::size(kProcedures) == std::size(kProcedureNames));

constexpr ProgramDecoder kNfs = {"Network File System  Proc: %u  %s  %s", kProcedureNames, 200, 2u, 2u, kProcedures};

} // namespace

} // namespace qmx::rpc

QPDRPC_PROGRAM_ENTRIES(NFS, qmx::rpc::kNfs)
