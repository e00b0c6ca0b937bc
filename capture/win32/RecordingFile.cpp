#include "capture/RecordingFile.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "capture/Checkpoints.h"
#include "capture/DeferredWrites.h"
#include "capture/PassingName.h"
#include "capture/PositionedWrite.h"
#include "platform/base/win32/SystemError.h"
#include "platform/base/win32/Utf16.h"

namespace capture {
namespace {

using platform::OwnedFile;

// Tries at opening a file that other recorders keep replacing meanwhile.
constexpr int kAttempts = 8;
// What the recorder holds its files with: reading and writing, with nobody
// else writing (another recorder's open fails) but anyone reading (players
// share writing) and renaming (the file's own replacement). A new file is
// held so that it can be deleted too, until it holds a frame.
constexpr DWORD kWriting = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD kNew = kWriting | DELETE;
constexpr DWORD kSharing = FILE_SHARE_READ | FILE_SHARE_DELETE;

OwnedFile OpenFile(const std::wstring& path, DWORD access, DWORD creation, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  OwnedFile file(CreateFileW(path.c_str(), access, kSharing, nullptr, creation, flags, nullptr));
  if (!file) platform::SetErrnoFromLastError();
  return file;
}

// "a\b\c" (or with '/') as "a\b\" and "c".
std::pair<std::wstring, std::wstring> SplitPath(const std::wstring& path) {
  const std::size_t separator = path.find_last_of(L"\\/:");
  if (separator == std::wstring::npos) return {L"", path};
  return {path.substr(0, separator + 1), path.substr(separator + 1)};
}

// The file's identity: its volume and its number there.
struct FileId {
  DWORD volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileId&) const = default;
};

bool Identify(HANDLE file, FileId& id, BY_HANDLE_FILE_INFORMATION& info) {
  if (!GetFileInformationByHandle(file, &info)) return false;
  id = {info.dwVolumeSerialNumber, std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow};
  return true;
}

// The identity of the file `path` names; none where it names nothing.
FileId NamedFile(const std::wstring& path) {
  const OwnedFile named(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  FileId id;
  if (!named || !Identify(named.Get(), id, info)) return {};
  return id;
}

bool DeleteThroughHandle(HANDLE file) {
  FILE_DISPOSITION_INFO disposition{TRUE};
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

// Runs `act` on each regular file that a recorder now gone left beside
// `name` in `folder` under a passing name of `kind`, until it returns true.
template <class Act>
void ForEachStray(const std::wstring& folder, const std::wstring& name, Passing kind, Act act) {
  WIN32_FIND_DATAW entry{};
  const std::wstring pattern = folder + platform::Wide(PassingNamePrefix(platform::Utf8(name), kind)) + L"*";
  HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  const std::string narrowName = platform::Utf8(name);
  do {
    if (entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    const unsigned long owner = PassingNameOwner(platform::Utf8(entry.cFileName), narrowName, kind);
    if (owner == 0 || owner == GetCurrentProcessId()) continue;
    if (HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(owner))) {
      const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
      CloseHandle(process);
      if (running) continue;
    }
    if (act(folder + entry.cFileName)) break;
  } while (FindNextFileW(search, &entry));
  FindClose(search);
}

// Where a recorder was killed while its new file took the old one's place
// (ReplaceFileW moves the old file aside first) and the path names nothing,
// the old recording it moved aside takes the name back.
void RecoverReplaced(const std::wstring& folder, const std::wstring& name) {
  const std::wstring path = folder + name;
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES || GetLastError() != ERROR_FILE_NOT_FOUND) return;
  ForEachStray(folder, name, Passing::kOld,
               [&](const std::wstring& stray) { return MoveFileExW(stray.c_str(), path.c_str(), 0) != 0; });
}

// Removes the files that killed recorders left under a passing name beside
// `name` in `folder`: of a process that is gone, and that nobody holds
// open (a live recorder's file refuses the open).
void RemoveStrays(const std::wstring& folder, const std::wstring& name) {
  for (const Passing kind : {Passing::kNew, Passing::kOld})
    ForEachStray(folder, name, kind, [](const std::wstring& stray) {
      const OwnedFile file(
          CreateFileW(stray.c_str(), DELETE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
      if (file) DeleteThroughHandle(file.Get());
      return false;
    });
}

}  // namespace

struct RecordingFile::Target {
  Target(std::wstring at, Pending what) : path(std::move(at)), pending(what) {}

  std::wstring path;
  Pending pending;
  std::wstring passingPath;  // of the new file, while it has its passing name
  // The file the path names, while this one is to replace it: open, so that
  // no other recorder starts on it meanwhile; and its identity.
  OwnedFile old;
  std::uint32_t oldVolume = 0;
  std::uint64_t oldIndex = 0;
  bool madeUnderName = false;  // `old` is an empty file made for the recording: it goes where nothing replaces it
  bool listed = false;         // a frame is listed
  // The checkpoints' own handle of the written file. Closing and opening
  // the file again for its name needs it closed: the first checkpoint holds
  // the next one until the name is taken, and only then is it opened anew.
  OwnedFile syncing;
  std::unique_ptr<Checkpoints> checkpoints;
  // The recording's last writes, made after its last frame by the checkpoints.
  std::optional<DeferredWrites> deferred;
  // The written file, once the recording has let it go, for those writes.
  std::unique_ptr<FileSink> written;
};

namespace {

OwnedFile Duplicate(const OwnedFile& file) {
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), file.Get(), GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
    return OwnedFile();
  return OwnedFile(copy);
}

// Makes the entries of the path's folder durable: the new file's name.
void SyncFolder(const std::wstring& path) {
  const std::wstring folder = SplitPath(path).first;
  const OwnedFile listing(CreateFileW(folder.empty() ? L"." : folder.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (listing) static_cast<void>(SyncFile(listing));
}

// Gives the new file `file` the path's name in the old one's place (with
// ReplaceFileW) and opens it again there, without the right to delete it;
// false, with errno set, when it cannot.
bool NameNewFile(RecordingFile::Target& target, OwnedFile& file) {
  BY_HANDLE_FILE_INFORMATION info{};
  FileId newId;
  if (!Identify(file.Get(), newId, info)) return false;
  // Another file put in the old one's place meanwhile keeps it.
  if (NamedFile(target.path) != FileId{target.oldVolume, target.oldIndex}) {
    errno = EEXIST;
    return false;
  }
  file.Reset();
  target.old.Reset();
  const auto [folder, name] = SplitPath(target.path);
  const std::wstring aside =
      folder + platform::Wide(PassingName(platform::Utf8(name), GetCurrentProcessId(), 0, Passing::kOld));
  DeleteFileW(aside.c_str());  // an earlier recording's of this process
  const bool replaced = ReplaceFileW(target.path.c_str(), target.passingPath.c_str(), aside.c_str(),
                                     REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
  const DWORD replaceError = GetLastError();
  if (replaced) DeleteFileW(aside.c_str());
  OwnedFile reopened = OpenFile(replaced ? target.path : target.passingPath, replaced ? kWriting : kNew, OPEN_EXISTING);
  FileId reopenedId;
  if (!reopened || !Identify(reopened.Get(), reopenedId, info) || reopenedId != newId) {
    // The file is no longer where it was left: someone else's now, or a
    // stray for the next recording to remove.
    target.pending = RecordingFile::Pending::kNothing;
    target.madeUnderName = false;
    errno = EBUSY;
    return false;
  }
  file = std::move(reopened);
  if (!replaced) {
    SetLastError(replaceError);
    platform::SetErrnoFromLastError();
    return false;
  }
  target.passingPath.clear();
  target.pending = RecordingFile::Pending::kNothing;
  target.madeUnderName = false;
  return true;
}

// The end of a recording, on the checkpoints' own thread: its last writes,
// a step a sync (FileSink::DeferWrites); then the size kept ahead goes
// (`end`), once no size claims it; a new file that waited for its bytes to be durable
// takes its name; a file that never held a frame goes.
void EndRecording(RecordingFile::Target& target, std::uint64_t end) {
  FileSink& file = *target.written;
  const auto cut = [&] { return target.listed && CutFile(target.syncing, end); };
  const auto sync = [&] { return SyncFile(target.syncing); };
  bool synced = false;
  if (target.deferred) {
    synced = target.deferred->Make(
        [&](std::uint64_t offset, const iovec* parts, int count) { return file.WriteGatheredAt(offset, parts, count); },
        sync, cut);
  } else {
    cut();
    synced = sync();
  }
  if (target.pending != RecordingFile::Pending::kNaming) return;
  if (!target.listed || !synced) {
    DeleteThroughHandle(target.syncing.Get());
    if (target.madeUnderName) DeleteThroughHandle(target.old.Get());
    return;
  }
  target.syncing.Reset();
  OwnedFile named = file.TakeFile();
  if (NameNewFile(target, named)) SyncFolder(target.path);
}

}  // namespace

RecordingFile::RecordingFile(OwnedFile written, std::unique_ptr<Target> target)
    : FileSink(std::move(written)), target_(std::move(target)) {
  target_->syncing = Duplicate(File());
  target_->checkpoints =
      std::make_unique<Checkpoints>([target = target_.get()] { return target->syncing && SyncFile(target->syncing); },
                                    target_->pending == Pending::kNaming);
}

RecordingFile::~RecordingFile() {
  Target& target = *target_;
  const std::uint64_t end = std::max(DataEnd(), target.deferred ? target.deferred->End() : 0);
  target.written = std::make_unique<FileSink>(TakeFile());
  const std::unique_ptr<Checkpoints> checkpoints = std::move(target.checkpoints);
  checkpoints->Finish([target = std::shared_ptr<Target>(std::move(target_)), end] { EndRecording(*target, end); });
}

std::unique_ptr<RecordingFile> RecordingFile::Open(const std::string& path) {
  const std::wstring wide = platform::Wide(path);
  const auto [folder, name] = SplitPath(wide);
  const auto newTarget = [&wide](Pending pending) { return std::make_unique<Target>(wide, pending); };
  // A new file under a passing name, to take the place of `old`, the file
  // the path names, once it holds a frame that is durable; `old` stays the
  // caller's where none can be made.
  const auto replacing = [&](OwnedFile& old) -> std::unique_ptr<RecordingFile> {
    BY_HANDLE_FILE_INFORMATION info{};
    FileId oldId;
    if (!Identify(old.Get(), oldId, info)) return nullptr;
    for (int tried = 0; tried <= kAttempts; ++tried) {
      const std::wstring passing =
          folder + platform::Wide(PassingName(platform::Utf8(name), GetCurrentProcessId(), tried));
      OwnedFile made = OpenFile(passing, kNew, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN);
      if (!made && errno == EEXIST) continue;
      if (!made) return nullptr;
      std::unique_ptr<RecordingFile> file(new RecordingFile(std::move(made), newTarget(Pending::kNaming)));
      file->target_->passingPath = passing;
      file->target_->old = std::move(old);
      file->target_->oldIndex = oldId.index;
      file->target_->oldVolume = oldId.volume;
      return file;
    }
    errno = EEXIST;
    return nullptr;
  };
  // A recording just ended may still have to take its name.
  Checkpoints::AwaitAll();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    RecoverReplaced(folder, name);
    // Opening the old file for writing is the check that the user may write
    // it (a read-only file refuses it) and holds off other recorders.
    OwnedFile old = OpenFile(wide, kWriting, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
    if (!old) {
      if (errno != ENOENT) return nullptr;
      // A new file, made as any program makes one. It stays empty, holding
      // the name, and is replaced as an existing file is, so that a power
      // cut leaves no file of lost pages under the name.
      OwnedFile made = OpenFile(wide, kNew, CREATE_NEW);
      if (!made && errno == EEXIST) continue;  // made meanwhile
      if (!made) return nullptr;
      RemoveStrays(folder, name);
      std::unique_ptr<RecordingFile> file = replacing(made);
      if (!file) {
        const int error = errno;
        DeleteThroughHandle(made.Get());
        errno = error;
        return nullptr;
      }
      file->target_->madeUnderName = true;
      return file;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    FileId oldId;
    if (!Identify(old.Get(), oldId, info)) return nullptr;
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
      errno = EINVAL;  // a folder or a link records nothing
      return nullptr;
    }
    // Read-only is refused also where the open did not refuse it (an
    // administrator, or Wine's root).
    if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
      errno = EACCES;
      return nullptr;
    }
    RemoveStrays(folder, name);
    // An empty file is used as it is.
    if (info.nFileSizeHigh == 0 && info.nFileSizeLow == 0)
      return std::unique_ptr<RecordingFile>(new RecordingFile(std::move(old), newTarget(Pending::kNothing)));
    return replacing(old);
  }
  errno = EAGAIN;
  return nullptr;
}

// The writes go as they are, the file's size ahead of them from the first
// on: a file replaced takes the new one's name only once it holds a frame,
// and its bytes are durable.
bool RecordingFile::BeginWriting(std::uint64_t size) {
  KeepSizeAheadOf(size, target_->pending == Pending::kNaming);
  return true;
}

bool RecordingFile::WriteGatheredAt(std::uint64_t offset, const iovec* parts, int count) {
  if (target_->deferred) {
    target_->deferred->Take(offset, parts, count);
    return true;
  }
  return FileSink::WriteGatheredAt(offset, parts, count);
}

void RecordingFile::CutTo(std::uint64_t size) {
  if (!target_->deferred) FileSink::CutTo(size);  // nothing deferred is made yet
}

void RecordingFile::DeferWrites() { target_->deferred.emplace(); }

void RecordingFile::EndStep() {
  if (target_->deferred) target_->deferred->EndStep();
}

std::uint64_t RecordingFile::Point() { return target_->checkpoints->Point(); }

// Deferred writes are made in order by the checkpoints, a step at a time.
bool RecordingFile::DurableTo(std::uint64_t point) {
  if (!target_->deferred) return target_->checkpoints->Durable(point);
  target_->deferred->EndStep();
  return true;
}

// With frame 0 in it, the new file takes the old one's place with
// ReplaceFileW, which gives it the old file's attributes and security, and
// is held from then on without the right to delete it, which readers would
// otherwise have to share. Both need it closed meanwhile: the path's file is
// opened again afterwards and must be the new file. ReplaceFileW is two
// renames: the old file goes aside under a passing name of its own first,
// so that a kill between the two leaves it for the next start to give the
// name back to (RecoverReplaced), and is removed once the new file has the name.
bool RecordingFile::FrameListed() {
  Target& target = *target_;
  target.listed = true;
  KeepSizeAhead();
  target.checkpoints->Listed();
  if (target.pending == Pending::kNothing) return true;
  // The old recording keeps its name until the new one's bytes are durable.
  switch (target.checkpoints->FirstCheckpoint()) {
    case Checkpoints::First::kPending: return true;
    case Checkpoints::First::kFailed: errno = EIO; return false;
    case Checkpoints::First::kSynced: return TakeName();
  }
  return false;
}

// The checkpoints wait meanwhile, their handle closed; the name lasts once
// the folder is synced, which they do next.
bool RecordingFile::TakeName() {
  target_->syncing.Reset();
  OwnedFile file = TakeFile();
  const bool named = NameNewFile(*target_, file);
  if (named) target_->checkpoints->Run([path = target_->path] { SyncFolder(path); });
  SetFile(std::move(file));
  target_->syncing = Duplicate(File());
  target_->checkpoints->Release();
  return named;
}

// The old recording's room is wanted before the new one holds a frame: it
// gives up its place now, where freeing it makes the room; else it stays.
bool RecordingFile::MakeRoom(std::uint64_t needed, int error) {
  // Once a frame is listed, its bytes are made durable first.
  return (target_->pending == Pending::kNaming && FreeingOldMakesRoom(needed, error) &&
          (!target_->listed || target_->checkpoints->AwaitFirstCheckpoint() == Checkpoints::First::kSynced) &&
          TakeName()) ||
         FileSink::MakeRoom(needed, error);
}

// The old file's allocated bytes and the room the user has left on its
// drive, against what is needed.
bool RecordingFile::FreeingOldMakesRoom(std::uint64_t needed, int) const {
  FILE_STANDARD_INFO old{};
  ULARGE_INTEGER room{};
  const std::wstring folder = SplitPath(target_->path).first;
  if (!GetFileInformationByHandleEx(target_->old.Get(), FileStandardInfo, &old, sizeof old) ||
      !GetDiskFreeSpaceExW(folder.empty() ? nullptr : folder.c_str(), &room, nullptr, nullptr))
    return false;
  return static_cast<std::uint64_t>(old.AllocationSize.QuadPart) + room.QuadPart >= needed;
}

}  // namespace capture
