// The line-end normalising copy: LF and CR LF line ends both become CR LF.
#pragma once

#include <string_view>

#include "platform/file_system.h"

namespace norvel {

// Copies the source in blocks of 100 bytes, turning every line feed into
// CR LF and then every CR CR into CR (a CR that ends one block and the LF
// that begins the next make one CR LF); blanks at the very end that fall in
// the last, short block are dropped. A missing source gives an empty copy.
// The destination is written beside its place and put there at the end;
// a failure names the file and the reason (the destination is then removed,
// so that no copy of an earlier source is read in its place). A source that
// cannot be opened for a reason other than being missing is a failure;
// given `unopenedSource`, it is instead copied as a missing one and why it
// could not be opened is kept there.
Status normaliseLineEnds(FileSystem& files, std::string_view source, std::string_view destination,
                         Status* unopenedSource = nullptr);

}  // namespace norvel
