// The solver's results pinned bit for bit: the state hash of every tenth step of the stock scenes
// (the ones the benchmarks run), stored here and checked with the contact update on its workers and
// on the stepping thread, and the final state of the benchmarks' two largest scenes. A change to the
// step that is meant to keep its arithmetic must keep these; one that changes the results on purpose
// replaces them with the values a failure prints.

#include "support/phScenes.h"
#include "phWorldTestSupport.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Each scene runs 300 steps and is hashed every 10th step, giving the 30 stored hashes per scene.
constexpr int ph_pinnedSteps = 300;
constexpr int ph_pinnedEvery = 10;

struct PinnedScene
{
	const char* name;
	// Builds a fresh world for each run; its flag selects the threaded contact update.
	std::function<std::unique_ptr<phWorld>(bool threaded)> build;
	// Used for both the velocity and the position iteration counts of each step.
	int32 iterations;
	std::vector<uint64_t> hashes;
};

std::vector<uint64_t> Run(const PinnedScene& scene, bool threaded)
{
	std::unique_ptr<phWorld> world = scene.build(threaded);
	// Every contact update on the workers, including the short ones the stepping thread would take.
	world->SetMinWorkerContacts(0);
	std::vector<uint64_t> hashes;
	for (int step = 1; step <= ph_pinnedSteps; ++step)
	{
		world->Step(phScenes::dt, scene.iterations, scene.iterations);
		if (step % ph_pinnedEvery == 0)
		{
			// The first stored hash is after step 10 and the last after step 300.
			hashes.push_back(phWorldStateHash(*world));
		}
	}
	return hashes;
}

// Formats hashes as C++ literals, four per line, in the layout of the tables in Scenes, so a
// failure's output can be pasted in.
std::string Table(const std::vector<uint64_t>& hashes)
{
	std::string text;
	char buffer[32];
	for (size_t i = 0; i < hashes.size(); ++i)
	{
		// Each entry takes 24 bytes with its terminator, well inside the buffer.
		std::snprintf(buffer, sizeof(buffer), "0x%016" PRIx64 "ull,%s", hashes[i], (i % 4 == 3) ? "\n" : " ");
		text += buffer;
	}
	return text;
}

// Rebuilt on each call; the two rain-of-500 scenes differ only in the extra true passed to
// BuildScene.
std::vector<PinnedScene> Scenes()
{
	using namespace phScenes;
	return {
		{ "pyramid of 20 rows, 10 iterations",
			[](bool threaded) { return BuildScene(PyramidDesc(20), threaded); }, 10,
			{
				0xbcf7210e7f33c82aull, 0x5795c6d066b77402ull, 0x4948cd635532ecbeull, 0xb8a356fd49ea4d6dull,
				0x8faa607e397fbc99ull, 0x844129d374010f81ull, 0xc08c6aec26af1d2dull, 0x7d08f1adf690a2e0ull,
				0x0c4ef408320c8fbaull, 0x75567b752b1eba8bull, 0xc312c77b2429343eull, 0x802d2becd92b6446ull,
				0xe8ebcb1b9fa4e091ull, 0xf5c1492bc971faa5ull, 0xbf8fc0741f5a06adull, 0x504da0aff4af5b54ull,
				0xac0ce5bafa27df37ull, 0x14f538083824c5f9ull, 0xc7d0f1399abdd80eull, 0xe3c8d58a936dc5a9ull,
				0x06b79490f67f99baull, 0x499458996546c2b2ull, 0xf9d9d9581c6ac42full, 0x70a0476399f63b89ull,
				0x720e0b78285e0e85ull, 0x2fb8d583027e7628ull, 0x82aef87604d7349cull, 0x4362a448315421d0ull,
				0x977771bd1c542761ull, 0x29dc7872a7749150ull,
			} },
		{ "rain of 500 settling and falling asleep, 10 iterations",
			[](bool threaded) { return BuildScene(RainDesc(500), threaded, true); }, 10,
			{
				0x65f505f3c9eaa8fdull, 0x5c516d37f1033efdull, 0x6c26781b07bc8f08ull, 0x2fabc55bc295ccd9ull,
				0x5eabf363854fb7a1ull, 0x3d4e8dfe91c39103ull, 0x36b497248fe5e9fbull, 0x0a376e49433d87b3ull,
				0x68a666e39b55c64full, 0x1c0a54e88a405222ull, 0x30bbaa7a1c5870f1ull, 0xc13af7cf833cd5feull,
				0xa31b3c72f6b27729ull, 0x9ddd0093d85fc95full, 0xafb996241af24f02ull, 0x1b287d128a1bcaf7ull,
				0xe430a4fba8086c00ull, 0x0077ffb2033f3901ull, 0x86105546a0bab405ull, 0x346563f60adeb0bdull,
				0x5e43f46bc1a27b17ull, 0x51ef9a76f7090ba9ull, 0x37e703f64f45a78dull, 0xb2011688005373a8ull,
				0x704047d86b6b9592ull, 0xf6b61652e15d7f0dull, 0x80a0e7e0e7ff7981ull, 0x3db58e5ec02dfd7cull,
				0x3d22712a389f6c40ull, 0x04d60e337ebc25e8ull,
			} },
		{ "rain of 500, 10 iterations",
			[](bool threaded) { return BuildScene(RainDesc(500), threaded); }, 10,
			{
				0x65f505f3c9eaa8fdull, 0x5c516d37f1033efdull, 0x6c26781b07bc8f08ull, 0x2fabc55bc295ccd9ull,
				0x5eabf363854fb7a1ull, 0x3d4e8dfe91c39103ull, 0x36b497248fe5e9fbull, 0x0a376e49433d87b3ull,
				0x68a666e39b55c64full, 0x1c0a54e88a405222ull, 0x30bbaa7a1c5870f1ull, 0xc13af7cf833cd5feull,
				0xa31b3c72f6b27729ull, 0x9ddd0093d85fc95full, 0xafb996241af24f02ull, 0x1b287d128a1bcaf7ull,
				0xe430a4fba8086c00ull, 0xd838920ce44919f3ull, 0x09166c20b04be6e8ull, 0x228d40218ec53debull,
				0x1779368b9567c06aull, 0xcd7097534954348dull, 0xaba621ec1c351c45ull, 0x798720a0434815a7ull,
				0x99def4d72d46bf4eull, 0xb152df2db0e5c125ull, 0x024daaeb89b3ca9cull, 0xed784c9084f5b9bcull,
				0x88ee27a7c79af645ull, 0xa1c460eaeac53c7dull,
			} },
		{ "revolute chain of 100, 100 iterations",
			[](bool threaded) { return BuildChain(threaded); }, 100,
			{
				0xa3ad604198c94b0dull, 0xd34a876c42b5b73cull, 0x817d90ccdfbfc70cull, 0x392475260464bd2bull,
				0x9d70777ee3018addull, 0xe968c41ae5d49ac3ull, 0x0f87bfa6fc4b4c23ull, 0x73731ee5214f9025ull,
				0x4d8df53d21dd79d6ull, 0xa838079081e09766ull, 0x2fefd76b2ba7aa4bull, 0x2651bf7962befec1ull,
				0x45d827c416b72d9aull, 0xc0c6148b998a6542ull, 0x9139f091b83a4475ull, 0x4a4d4f5fd23e22ccull,
				0xa6263f3b3adef5c0ull, 0xa96734b0d4b20924ull, 0x467491c12560fc7cull, 0x74bd1cea3307fd55ull,
				0x415740e7df0b702aull, 0x285b2f09ee804efcull, 0x6b6df3dea08e7d34ull, 0x606463385da38d03ull,
				0xd828ef5cbdb87817ull, 0xb041bf7d062e38f8ull, 0x118a2ad43974689cull, 0xb16570034facffeeull,
				0xdee5174ed8e4e555ull, 0x810f22d9992857e7ull,
			} },
		{ "two ships of 60 welded boxes, 100 iterations",
			[](bool threaded) { return BuildShips(threaded); }, 100,
			{
				0xa1e767fc06ecbb2aull, 0x9d17b2baf24125a1ull, 0xbf542f9e7bc654a8ull, 0x22d82ace11514862ull,
				0x4664cf582dcbf279ull, 0x2e7cf014452b1033ull, 0x84eee6c0035d01e8ull, 0x2d06eef9d9fa04e8ull,
				0x2c6df4cf4655c23aull, 0xef72b724e08d35acull, 0x2f37434a4e99b3f9ull, 0x4c63343c25444a4eull,
				0x7428757189e0cf8cull, 0x5807b61aae06994dull, 0xb3ca8535dd19e015ull, 0x83c0adddae2f46aeull,
				0xd504579af04e7ba5ull, 0xc4307c2eaefe3841ull, 0x89bfd035766ddd30ull, 0x30fac2b36e65fb69ull,
				0x081126cd07dfbfdcull, 0x6eb58bb2caa961c8ull, 0x8fe26463e1a65975ull, 0x82f38a6aace38b5dull,
				0x17e5cf40dac03731ull, 0x9fa723ab28d22f98ull, 0x0bed6ffb6bf3f62bull, 0xbc1bd19a6e1d8c5full,
				0x128568601db1cc30ull, 0xcd5dc10dbad7026aull,
			} },
	};
}

// Runs every scene in the given threading mode and reports at most one failure per scene, at its
// first mismatch.
void CheckScenes(bool threaded)
{
	for (const PinnedScene& scene : Scenes())
	{
		SCOPED_TRACE(scene.name);
		const std::vector<uint64_t> hashes = Run(scene, threaded);
		for (size_t i = 0; i < hashes.size(); ++i)
		{
			// A run longer than its stored list fails at the first hash with nothing to compare
			// against.
			if (i >= scene.hashes.size() || hashes[i] != scene.hashes[i])
			{
				// Index i holds the hash after step (i + 1) * 10, e.g. index 4 is step 50.
				ADD_FAILURE() << "first difference after step " << (i + 1) * ph_pinnedEvery
							  << "; this run's hashes:\n" << Table(hashes);
				break;
			}
		}
	}
}
}

// The 30-row pyramid and the rain of 1,000 at the game's own 100 iterations and at 10, where the
// position iterations run to their cap: only their final state, on the stepping thread (the scenes
// above already hold the workers to it).
struct PinnedFinalState
{
	// Each entry holds a scene description, a shared velocity and position iteration count, and
	// the one hash expected after all 300 steps.
	const char* name;
	phScenes::SceneDesc desc;
	int32 iterations;
	uint64_t hash;
};

TEST(phPinnedResults, LargeScenesFinalStateOnTheSteppingThread)
{
#if defined(__SANITIZE_THREAD__)
	// Skipped under ThreadSanitizer, since this test runs nothing threaded.
	GTEST_SKIP() << "nothing threaded to check, and slow under ThreadSanitizer";
#endif
	using namespace phScenes;
	const PinnedFinalState scenes[] = {
		{ "pyramid of 30 rows, 10 iterations", PyramidDesc(30), 10, 0x6182f833c23198e6ull },
		{ "pyramid of 30 rows, 100 iterations", PyramidDesc(30), 100, 0xe4188f0a1d5a6d1full },
		{ "rain of 1000, 10 iterations", RainDesc(1000), 10, 0x1dbd1785219cc6f6ull },
		{ "rain of 1000, 100 iterations", RainDesc(1000), 100, 0x3742a2598e6a4422ull },
	};
	for (const PinnedFinalState& scene : scenes)
	{
		SCOPED_TRACE(scene.name);
		// false keeps the contact update on the stepping thread.
		std::unique_ptr<phWorld> world = BuildScene(scene.desc, false);
		for (int step = 1; step <= ph_pinnedSteps; ++step)
		{
			world->Step(phScenes::dt, scene.iterations, scene.iterations);
		}
		const uint64_t hash = phWorldStateHash(*world);
		char text[32];
		// Printed as a literal in the same form as the table entries, ready to replace a stale
		// value.
		std::snprintf(text, sizeof(text), "0x%016" PRIx64 "ull", hash);
		EXPECT_EQ(hash, scene.hash) << "this run's hash after step " << ph_pinnedSteps << ": " << text;
	}
}

TEST(phPinnedResults, StockScenesOnTheSteppingThread)
{
	// Stock scenes with the contact update on the stepping thread.
	CheckScenes(false);
}

TEST(phPinnedResults, StockScenesWithContactWorkers)
{
	// The same scenes and hashes with the contact update on workers, so both modes must give
	// identical results.
	CheckScenes(true);
}
