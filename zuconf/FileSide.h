#pragma once

namespace zu::conf {

// Which part of a file wins when a field's line under [campos] and the bytes under [registro]
// say different things; None: neither, the file is refused.
enum class FileSide { None, Fields, Record };

}  // namespace zu::conf
