/*
 * Loads a song file into the list in memory and checks it again before playing. SongLoad tests the
 * first record, rewinds, then passes each record through SongScratch to SongInsert and ends with
 * the lyrics. SongFilePlayable overwrites SongScratch too, but leaves alone the list that SongPlay
 * then plays.
 */
#include "song/song_file.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "display/menu_pointer.h"
#include "display/song_screen.h"
#include "kv1/reader.h"
#include "pc/services/conio.h"
#include "pc/services/dos.h"
#include "song/song_model.h"
#include "song/song_play.h"

std::int16_t SongFileOpened = 0;

namespace {

// A DOS stream as the reader's byte source.
class DosStream final : public kv1::ByteSource {
 public:
  explicit DosStream(pc::DosFile* file) : file_(file) {}
  std::size_t read(void* buffer, std::size_t bytes) override {
    return pc::DosRead(buffer, 1, bytes, file_);
  }

 private:
  // Borrowed; whoever opened the file closes it.
  pc::DosFile* file_;
};

void ReadLyrics(kv1::Reader& reader) {
  for (auto& line : LyricLines) {
    if (!reader.next_lyric_line(line)) return;
  }
}

void WaitForKey() {
  // An extended key gives 0 first, and its second code must not stay behind for the next reader.
  if (pc::ConsoleReadKey() == 0) pc::ConsoleReadKey();
}

}  // namespace

std::int16_t SongLoad(const char* name, std::int16_t mode) {
  SongFileOpened = 0;
  if (!SongScratchEnsure()) return 0;
  pc::DosFile* file = pc::DosOpen(name, "rb");
  if (file == nullptr) {
    if (mode == kSongLoadOpen) {
      pc::DosWriteStdout("ERROR 9: Can't open the file ");
      pc::DosPrintf("%s.", name);
    }
    return 0;
  }
  SongFileOpened = 1;
  // From here the previous song is gone, even if the file proves to be no song; a failed open
  // leaves it in place.
  SongClear();
  LyricsClear();
  std::snprintf(SongPath, sizeof SongPath, "%s", name);

  DosStream stream(file);
  kv1::Reader reader(stream);
  const bool whole = reader.next_record(*SongScratch);
  if (whole && kv1::IsHeadRecord(*SongScratch)) {
    pc::DosSeek(file, 0);
    // The test used up the first record, so stream and reader both go back before it is read
    // again.
    reader.rewound();
    // A page above PageLimit ends the records and leaves the reader at the lyrics.
    while (!reader.at_end() && SongScratch->page <= PageLimit) {
      if (reader.next_record(*SongScratch)) SongInsert(SongScratch, SongHead);
    }
    if (SongHead != nullptr && SongHead->next != nullptr) SongTempo = SongHead->next->tempo;
    ReadLyrics(reader);
    pc::DosClose(file);
    return 1;
  }

  if (mode == kSongLoadOpen) {
    ScreenText(225, MenuPointerY - 12, "Not a KIVO(tm) file");
    WaitForKey();
    pc::DosWriteStdout(std::string(40, '\b'));
  }
  pc::DosClose(file);
  std::strcpy(SongPath, "NEWSONG.KV1");
  return 0;
}

void LyricsRead(pc::DosFile* stream) {
  DosStream source(stream);
  kv1::Reader reader(source);
  ReadLyrics(reader);
}

std::int16_t SongFilePlayable() {
  if (SongHead == nullptr || !SongScratchEnsure()) return 0;
  pc::DosFile* file = pc::DosOpen(SongPath, "rb");
  if (file == nullptr) return 0;
  DosStream stream(file);
  kv1::Reader reader(stream);
  reader.next_record(*SongScratch);
  if (kv1::IsHeadRecord(*SongScratch)) {
    for (int i = 0; i < 3; ++i) reader.next_record(*SongScratch);
  }
  pc::DosClose(file);
  // The last record read decides: page 0 or a page above PageLimit gives 0.
  return SongScratch->page != 0 && SongScratch->page <= PageLimit ? 1 : 0;
}

void PlayCurrentSong() {
  if (SongFilePlayable()) {
    SongPlay();
  }
}
