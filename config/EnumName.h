// The schema name of a generated enumeration value, for log lines. A value the schema does
// not know (a newer peer or table) is written as its number, as it still works as a key.
#pragma once

#include <google/protobuf/descriptor.h>
#include <google/protobuf/generated_enum_reflection.h>

#include <string>

namespace sw {

template <class E>
std::string EnumName(E value) {
    const auto* descriptor = google::protobuf::GetEnumDescriptor<E>();
    const auto* entry = descriptor->FindValueByNumber(static_cast<int>(value));
    return entry != nullptr ? entry->name() : std::to_string(static_cast<int>(value));
}

}  // namespace sw
