// Loading one record of the configuration file "NODEDUES.CFG".
#pragma once

#include <string>
#include <vector>

#include "config/config_record.h"
#include "platform/file_rules.h"
#include "platform/platform.h"

namespace ndr {

// Loads the record keyed zone:net of the file in `data_dir` (empty, or ending in a backslash)
// into `config_record` (zone 0 with a net other than 0 loads record number `net` instead) and
// returns -1 when it came from the file; otherwise prepares the default record there and returns
// 0. File failures and a record number below 1 are fatal. A file created because it was missing
// is added to `created` when one is given.
float LoadConfig(Platform& platform, const std::string& data_dir, ConfigRecord& config_record,
                 float zone, float net, std::vector<CreatedFile>* created = nullptr);

}  // namespace ndr
