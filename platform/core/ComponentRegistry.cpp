/*
 * Stores component factories by type name; the map's transparent comparison lets Has and Find
 * search with a string_view.
 */
#include "platform/core/ComponentRegistry.h"

namespace sw {

void ComponentRegistry::Register(std::string typeName, Factory factory) {
    // Registering a name again replaces its factory.
    factories[std::move(typeName)] = std::move(factory);
}

bool ComponentRegistry::Has(std::string_view typeName) const { return factories.find(typeName) != factories.end(); }

const ComponentRegistry::Factory* ComponentRegistry::Find(std::string_view typeName) const {
    auto it = factories.find(typeName);
    return it == factories.end() ? nullptr : &it->second;
}

}  // namespace sw
