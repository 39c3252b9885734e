/*
 * Hands each object its id, counted atomically from 1, and its life token.
 */
#include "platform/core/Object.h"

#include <atomic>

namespace sw {

namespace {
std::atomic<InstanceId> nextInstanceId{1};
}

Object::Object() : instanceId(nextInstanceId++), life(std::make_shared<char>(0)) {}

Object::~Object() = default;

}  // namespace sw
