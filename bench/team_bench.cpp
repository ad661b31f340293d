// The team registry's cost per contact: 10 members, each on its own
// connection and thread, claim numbers over loopback TCP (half of them also
// wanted by a colleague) and write the outcome of each claim they win.
//
//   team_bench [claims per member] [postgresql://...]
//
// Without a URI it starts a PostgreSQL server of its own in a temporary
// folder (the tests' support) and stops it at the end. Prints the claim
// latency (p50, p99, max) and the claims per second of the whole team.
// Not a test: the figures depend on the machine.

#include "data/team_registry.h"

#include "support/pg_server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace nivora;
using Clock = std::chrono::steady_clock;

constexpr int MEMBERS = 10;
constexpr const char* AT = "2026-12-16 10:00:00";

double percentile(std::vector<double> sorted, double p)
{
    const auto at = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1));
    return sorted[at];
}

}  // namespace

int main(int argc, char** argv)
{
    const int per_member = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    std::unique_ptr<test::PgServer> server;
    std::string uri = argc > 2 ? argv[2] : "";
    if (uri.empty()) {
        server = std::make_unique<test::PgServer>();
        uri = server->create_database("team_bench");
    }

    std::vector<std::unique_ptr<data::ContactRegistry>> members;
    for (int m = 0; m < MEMBERS; ++m) {
        members.push_back(data::make_team_registry(uri, "成员" + std::to_string(m), "bench-" + std::to_string(m)));
    }
    std::vector<std::vector<double>> latencies(MEMBERS);
    std::vector<int> won(MEMBERS, 0);
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    for (int m = 0; m < MEMBERS; ++m) {
        threads.emplace_back([&, m] {
            auto& registry = *members[static_cast<std::size_t>(m)];
            for (int i = 0; i < per_member; ++i) {
                // Member m shares every other number with member m + 1.
                const int n = i % 2 == 0 ? m * per_member + i : ((m + 1) % MEMBERS) * per_member + i - 1;
                const std::string number = std::to_string(13000000000LL + n);
                const auto t0 = Clock::now();
                const data::ClaimResult r = registry.claim(number, AT);
                latencies[static_cast<std::size_t>(m)].push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                if (r.granted) {
                    registry.record_outcome({number, "已发送申请", false}, AT);
                    ++won[static_cast<std::size_t>(m)];
                }
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    std::vector<double> all;
    int granted = 0;
    for (int m = 0; m < MEMBERS; ++m) {
        all.insert(all.end(), latencies[static_cast<std::size_t>(m)].begin(),
                   latencies[static_cast<std::size_t>(m)].end());
        granted += won[static_cast<std::size_t>(m)];
    }
    std::sort(all.begin(), all.end());
    std::printf("%d members, %zu claims (%d granted, each with its outcome written) in %.2f s\n", MEMBERS, all.size(),
                granted, seconds);
    std::printf("claim latency: p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", percentile(all, 0.50), percentile(all, 0.99),
                all.back());
    std::printf("throughput: %.0f claims/s for the team\n", static_cast<double>(all.size()) / seconds);
    return 0;
}
