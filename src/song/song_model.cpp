#include "song/song_model.h"

// Interim: the song globals until the song list lands.
std::int16_t CurrentPage = 1;
std::int16_t SongTempo = 0;
char SongPath[80] = "newsong.kv1";
std::int16_t FixedPageFlag = 0;

void LyricsClear() {}
