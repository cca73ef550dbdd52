/*
 * Builds one table on first use by joining the core library's records and the framework's own, so
 * that both keep fixed positions.
 */
#include "library/framework_main_table.h"

#include <algorithm>
#include <array>

#include "framework/framework_tables.h"
#include "library/core_library_table.h"

namespace oxe {

const ExtFunctionRecord* FrameworkMainTable() {
  static_assert(kCoreLibraryRecordCount == kFrameworkLibraryFirstRecord);
  static const std::array<ExtFunctionRecord, kFrameworkMainTableRecords + 1> table = [] {
    std::array<ExtFunctionRecord, kFrameworkMainTableRecords + 1> t{};
    std::copy_n(CoreLibraryTable(), kCoreLibraryRecordCount, t.begin());
    // Has to follow the core copy, which would otherwise overwrite whatever this writes among the
    // first 248 records.
    PutFrameworkCoreRecords(t.data());
    // The extra one brings the terminator along: with 440 records, 440 - 248 + 1 = 193 rows fill
    // positions 248 to 440.
    std::copy_n(FrameworkLibraryRecords(), kFrameworkMainTableRecords - kFrameworkLibraryFirstRecord + 1,
                t.begin() + kCoreLibraryRecordCount);
    return t;
  }();
  return table.data();
}

}  // namespace oxe
