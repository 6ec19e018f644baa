#include "pelmarlib/core/CvGVars.h"

#include <gtest/gtest.h>

namespace {

TEST(CvGVarsTest, Variables) {
    CvGVars vars;
    EXPECT_EQ(vars.Get(1, -5), -5);
    EXPECT_FALSE(vars.IsSet(1));
    EXPECT_EQ(vars.Set(1, 9), 9);
    EXPECT_TRUE(vars.IsSet(1));
    EXPECT_EQ(vars.Get(1, -5), 9);
    EXPECT_TRUE(vars.Unset(1));
    EXPECT_FALSE(vars.Unset(1));
    EXPECT_EQ(vars.Get(1, -5), -5);
}

TEST(CvGVarsTest, LocalOverridesRestoreThePreviousState) {
    {
        CvGLocalVar outer(5, 3);
        {
            CvGLocalVar inner(5, 10);
            EXPECT_EQ(inner.Get(-1), 10);
            EXPECT_EQ(outer.Get(-1), 10);
        }
        EXPECT_EQ(outer.Get(-1), 3);
    }
    // The variable had no value before the outer override: it is gone again.
    CvGLocalVar probe(5);
    EXPECT_EQ(probe.Get(-1), -1);

    CvGLocalVar base(6, 1);
    {
        // Inactive until Set, which records the state of that moment.
        CvGLocalVar idle(6);
        CvGLocalVar lazy(6);
        EXPECT_EQ(lazy.Get(-1), 1);
        EXPECT_EQ(lazy.Set(2), 2);
        EXPECT_EQ(lazy.Set(4), 4);
        EXPECT_EQ(base.Get(-1), 4);
    }
    EXPECT_EQ(base.Get(-1), 1);
}

} // namespace
