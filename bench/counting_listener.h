// counting_listener.h - a RowStoreListener for the monitor's benchmarks that
// counts the notices a model would act on.
#pragma once

#include "row_store.h"

namespace bench {

class CountingListener : public qmx::RowStoreListener {
public:
    void BeginReset() override { ++notices; }
    void EndReset() override {}
    void BeginRemoveRoots(uint32_t, uint32_t) override { ++notices; }
    void EndRemoveRoots() override {}
    void BeginInsertRows(qmx::RowHandle, uint32_t, uint32_t) override { ++notices; }
    void EndInsertRows() override {}
    void ExpandRow(qmx::RowHandle) override {}
    long notices = 0;
};

} // namespace bench
