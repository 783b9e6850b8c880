#include "song/song_reset.h"

#include <cstring>

#include "song/name_list.h"
#include "song/song_file.h"
#include "song/song_model.h"

void ResetSong() {
  // With the heads null, clearing walks nothing and forgets the lookup
  // indexes that pointed into the old lists.
  SongHead = nullptr;
  SongClear();
  NameHead = nullptr;
  NameListFree(nullptr);
  SongScratch = nullptr;
  CurrentPage = 1;
  SongTempo = 120;
  std::strcpy(SongPath, "newsong.kv1");
  LyricsClear();
  FixedPageFlag = 0;
  SongFileOpened = 0;
}
