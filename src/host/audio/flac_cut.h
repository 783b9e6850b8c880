#pragma once
// A FLAC file whose writing stopped part way (a full disk, a file size
// limit), already cut back to its last whole frame, made a file every
// decoder reads to its end with the sample count it states.

namespace host {

// fd: the file, open for reading and writing. The frame sizes and the MD5
// signature the encoder left speak of frames that are gone and become
// "unknown"; the sample count becomes that of the frames present. False
// when the file does not begin with a FLAC stream's own block.
bool CloseCutFlac(int fd);

}  // namespace host
