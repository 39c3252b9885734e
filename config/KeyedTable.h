// A configuration table whose asset is one message with a repeated `List` of records, each found
// by one key: parse the bytes, index the records by key (refusing a key given twice), look up.
// The records stay in the parsed message in asset order; lookups hand out pointers into it.
#pragma once

#include <google/protobuf/repeated_ptr_field.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "config/EnumName.h"
#include "config/ParseRecord.h"
#include "config/TableIndex.h"

namespace sw {

template <class Table, class Key>
class KeyedTable {
public:
    using Record = std::remove_cvref_t<decltype(std::declval<const Table&>().list(0))>;

    // Parses `bytes` as Table and indexes its records by `keyOf(record)`. False, with `error`
    // saying why, when the bytes do not parse or a key repeats (`keyName` names the key field).
    template <class KeyOf>
    bool Load(std::string_view bytes, std::string_view keyName, KeyOf keyOf, std::string& error) {
        if (!ParseRecord(bytes, table)) {
            error = "bytes do not parse as " + table.GetTypeName();
            return false;
        }
        if (auto dup = index.Build(table.list(), keyOf)) {
            error = "duplicate " + std::string(keyName) + " " + KeyText(keyOf(table.list(*dup))) +
                    " (record " + std::to_string(*dup) + ")";
            return false;
        }
        return true;
    }

    // The record with `key`, or null.
    const Record* Find(const Key& key) const { return index.Find(table.list(), key); }
    const google::protobuf::RepeatedPtrField<Record>& All() const { return table.list(); }
    std::size_t Size() const { return index.Size(); }

private:
    // Keys as the load errors write them: names quoted, enumeration values by schema name.
    static std::string KeyText(const Key& key) {
        if constexpr (std::is_same_v<Key, std::string>) {
            return "\"" + key + "\"";
        } else if constexpr (std::is_enum_v<Key>) {
            return EnumName(key);
        } else {
            return std::to_string(key);
        }
    }

    Table table;
    TableIndex<Key, Record> index;
};

}  // namespace sw
