#pragma once
// Names for parameterised cases, so that a run lists `.../access_denied_once`
// or `.../workers_8` rather than `/3` or a dump of the parameter's bytes.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace qv::test {

// A case named after its parameter's `name` field.
struct NameField {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
        return info.param.name;
    }
};

// A case run with a number of workers.
inline std::string workers_name(const ::testing::TestParamInfo<std::size_t>& info) {
    return "workers_" + std::to_string(info.param);
}

}  // namespace qv::test
