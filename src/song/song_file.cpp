#include "song/song_file.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "display/menu_pointer.h"
#include "display/song_screen.h"
#include "pc/services/conio.h"
#include "pc/services/dos.h"
#include "song/song_model.h"
#include "song/song_play.h"

std::int16_t SongFileOpened = 0;

namespace {

// A stream and its end-of-file indicator, which (as for fread) is set by a
// read that could not be served in full and cleared by going back.
struct SongStream {
  pc::DosFile* file = nullptr;
  bool at_end = false;
};

std::int16_t Word(const unsigned char* bytes, int index) {
  return static_cast<std::int16_t>(bytes[2 * index] | bytes[2 * index + 1] << 8);
}

// One record into SongScratch, as many words as arrived; true for a whole one.
bool ReadRecord(SongStream& stream) {
  unsigned char bytes[kSongRecordBytes] = {};
  const std::size_t got = pc::DosRead(bytes, 1, kSongRecordBytes, stream.file);
  if (got < kSongRecordBytes) stream.at_end = true;
  std::int16_t* words[] = {&SongScratch->page,  &SongScratch->staff, &SongScratch->x,
                           &SongScratch->y,     &SongScratch->glyph, &SongScratch->group,
                           &SongScratch->extra, &SongScratch->tempo, &SongScratch->mark,
                           &SongScratch->pitch, &SongScratch->ticks};
  for (int i = 0; i < 11 && static_cast<std::size_t>(2 * i + 1) < got; ++i) {
    *words[i] = Word(bytes, i);
  }
  return got == kSongRecordBytes;
}

bool IsHeadRecord(const SongElement* record) {
  return record->page == 0 && record->staff == 0 && record->x == 0;
}

void ReadLyrics(SongStream& stream) {
  for (auto& line : LyricLines) {
    if (stream.at_end) return;
    char bytes[kLyricLineBytes];
    const std::size_t got = pc::DosRead(bytes, 1, kLyricLineBytes, stream.file);
    if (got < kLyricLineBytes) {
      // A line cut off by the end of the file was not read.
      stream.at_end = true;
      return;
    }
    std::memcpy(line, bytes, kLyricLineBytes);
  }
}

void WaitForKey() {
  if (pc::ConsoleReadKey() == 0) pc::ConsoleReadKey();
}

}  // namespace

std::int16_t SongLoad(const char* name, std::int16_t mode) {
  SongFileOpened = 0;
  if (!SongScratchEnsure()) return 0;
  SongStream stream{pc::DosOpen(name, "rb"), false};
  if (stream.file == nullptr) {
    if (mode == kSongLoadOpen) {
      pc::DosWriteStdout("ERROR 9: Can't open the file ");
      pc::DosPrintf("%s.", name);
    }
    return 0;
  }
  SongFileOpened = 1;
  SongClear();
  LyricsClear();
  std::snprintf(SongPath, sizeof SongPath, "%s", name);

  const bool whole = ReadRecord(stream);
  if (whole && IsHeadRecord(SongScratch)) {
    pc::DosSeek(stream.file, 0);
    stream.at_end = false;
    while (!stream.at_end && SongScratch->page <= PageLimit) {
      if (ReadRecord(stream)) SongInsert(SongScratch, SongHead);
    }
    if (SongHead != nullptr && SongHead->next != nullptr) SongTempo = SongHead->next->tempo;
    ReadLyrics(stream);
    pc::DosClose(stream.file);
    return 1;
  }

  if (mode == kSongLoadOpen) {
    ScreenText(225, MenuPointerY - 12, "Not a KIVO(tm) file");
    WaitForKey();
    pc::DosWriteStdout(std::string(40, '\b'));
  }
  pc::DosClose(stream.file);
  std::strcpy(SongPath, "NEWSONG.KV1");
  return 0;
}

void LyricsRead(pc::DosFile* stream) {
  SongStream s{stream, false};
  ReadLyrics(s);
}

std::int16_t SongFilePlayable() {
  if (SongHead == nullptr || !SongScratchEnsure()) return 0;
  SongStream stream{pc::DosOpen(SongPath, "rb"), false};
  if (stream.file == nullptr) return 0;
  ReadRecord(stream);
  if (IsHeadRecord(SongScratch)) {
    for (int i = 0; i < 3; ++i) ReadRecord(stream);
  }
  pc::DosClose(stream.file);
  return SongScratch->page != 0 && SongScratch->page <= PageLimit ? 1 : 0;
}

void PlayCurrentSong() {
  if (SongFilePlayable()) {
    SongPlay();
  }
}
