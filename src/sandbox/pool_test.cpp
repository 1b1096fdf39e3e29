#include "sandbox/pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/clock.h"
#include "sandbox/sandbox.h"

namespace skylark::sandbox {
namespace {

// Blocks of every size the pool serves: each holds its own bytes while the others are written,
// and when all are given back the pool holds no more than a spare chunk a class.
TEST(BlockPool, BlocksKeepTheirBytesAndEmptyChunksGoBack) {
  blockPool pool;
  struct held {
    unsigned char* p;
    std::size_t n;
  };
  std::vector<held> blocks;
  for (int round = 0; round < 3000; ++round) {
    for (std::size_t n = 1; n <= blockPool::maxPooledBytes; n += 15) {
      auto* p = static_cast<unsigned char*>(pool.take(n));
      ASSERT_NE(p, nullptr);
      std::memset(p, static_cast<int>((round + n) & 0xff), n);
      blocks.push_back({p, n});
    }
  }
  const std::size_t full = pool.held();
  EXPECT_GT(full, blockPool::chunkBytes * 18);
  // Every other block goes back and is taken again: the chunks are reused, not added to.
  for (std::size_t i = 0; i < blocks.size(); i += 2) pool.give(blocks[i].p);
  for (std::size_t i = 0; i < blocks.size(); i += 2) {
    blocks[i].p = static_cast<unsigned char*>(pool.take(blocks[i].n));
    std::memset(blocks[i].p, 0x5a, blocks[i].n);
  }
  EXPECT_EQ(pool.held(), full);
  for (std::size_t i = 1; i < blocks.size(); i += 2) {
    const unsigned char want = static_cast<unsigned char>(((i / 18) + blocks[i].n) & 0xff);
    for (std::size_t k = 0; k < blocks[i].n; ++k) ASSERT_EQ(blocks[i].p[k], want) << i;
  }
  for (const held& b : blocks) pool.give(b.p);
  EXPECT_LE(pool.held(), blockPool::chunkBytes * blockPool::maxSpares);  // the spares at most
}

// A state's count follows what it holds: many small tables made and dropped come back to
// about where the state began once they are collected.
TEST(BlockPool, AStateGivesBackTheChunksOfWhatItCollected) {
  lua_State* L = newLState(base::RealClock());
  ASSERT_NE(L, nullptr);
  lua_gc(L, LUA_GCCOLLECT, 0);
  const std::size_t start = ctxOf(L).used();
  ASSERT_EQ(luaL_dostring(L, "t = {} for i = 1, 200000 do t[i] = {i, tostring(i)} end"), 0);
  EXPECT_GT(ctxOf(L).used(), start + (std::size_t(8) << 20));
  ASSERT_EQ(luaL_dostring(L, "t = nil"), 0);
  lua_gc(L, LUA_GCCOLLECT, 0);
  EXPECT_LT(ctxOf(L).used(), start + (std::size_t(4) << 20));  // the string table stays grown
  closeLState(L);
}

}  // namespace
}  // namespace skylark::sandbox
