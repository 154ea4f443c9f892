/*
 * Pins the tuning constants to their expected values and checks how the report hook behaves. A
 * recorder captures reports only while it is alive. Passing null restores the default, which
 * writes to stderr. The test also confirms that phAssert aborts with the expression's text.
 */
#include "Common/phMath.h"
#include "Common/phSettings.h"
#include "phTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace
{
struct ConstantCase
{
	const char* name;
	float32 value;
	float32 expected;
};

TEST(phSettings, ConstantsHoldTheirValues)
{
	// EXPECT_FLOAT_EQ allows a few units in the last place, so products such as 10·ph_epsilon can
	// be compared against their decimal value. The squared constants are checked alongside their
	// roots, for example a translation of 2 against a squared translation of 4.
	const ConstantCase cases[] = {
		{"ph_epsilon", ph_epsilon, 1.1920929e-7f},
		{"ph_epsilon squared", ph_epsilon * ph_epsilon, 1.4210855e-14f},
		{"10 ph_epsilon", 10.0f * ph_epsilon, 1.1920929e-6f},
		{"ph_maxFloat", ph_maxFloat, 3.4028235e38f},
		{"ph_pi", ph_pi, 3.1415927f},
		{"ph_maxManifoldPoints", static_cast<float32>(ph_maxManifoldPoints), 2.0f},
		{"ph_maxPolygonVertices", static_cast<float32>(ph_maxPolygonVertices), 8.0f},
		{"ph_aabbExtension", ph_aabbExtension, 0.1f},
		{"ph_aabbMultiplier", ph_aabbMultiplier, 2.0f},
		{"ph_linearSlop", ph_linearSlop, 0.005f},
		{"1.5 ph_linearSlop", 1.5f * ph_linearSlop, 0.0075f},
		{"ph_angularSlop", ph_angularSlop, 0.03490659f},
		{"2 ph_angularSlop", 2.0f * ph_angularSlop, 0.06981318f},
		{"ph_polygonRadius", ph_polygonRadius, 0.01f},
		{"ph_maxLinearCorrection", ph_maxLinearCorrection, 0.2f},
		{"ph_maxAngularCorrection", ph_maxAngularCorrection, 0.13962635f},
		{"ph_velocityThreshold", ph_velocityThreshold, 1.0f},
		{"ph_contactBaumgarte", ph_contactBaumgarte, 0.2f},
		{"ph_maxTranslation", ph_maxTranslation, 2.0f},
		{"ph_maxTranslationSquared", ph_maxTranslationSquared, 4.0f},
		{"ph_maxRotation", ph_maxRotation, 1.5707964f},
		{"ph_maxRotationSquared", ph_maxRotationSquared, 2.4674013f},
		{"ph_timeToSleep", ph_timeToSleep, 0.5f},
		{"ph_linearSleepTolerance", ph_linearSleepTolerance, 0.01f},
		{"linear sleep tolerance squared", ph_linearSleepTolerance * ph_linearSleepTolerance, 0.0001f},
		{"ph_angularSleepTolerance", ph_angularSleepTolerance, 0.03490659f},
		{"angular sleep tolerance squared", ph_angularSleepTolerance * ph_angularSleepTolerance, 0.0012184699f},
	};
	for (const ConstantCase& c : cases)
	{
		EXPECT_FLOAT_EQ(c.value, c.expected) << c.name;
	}
	// These comparisons are exact, so the constants must equal the standard float limits bit for
	// bit.
	EXPECT_EQ(ph_epsilon, FLT_EPSILON);
	EXPECT_EQ(ph_maxFloat, FLT_MAX);
	EXPECT_EQ(ph_pi, 3.1415927f);
	EXPECT_EQ(phVec2_zero, phVec2(0.0f, 0.0f));
}

TEST(phSettings, ReportGoesToTheInstalledFunctionAndNullRestoresTheDefault)
{
	// A default report function must be installed before any recorder takes over.
	phReportFunction original = phGetReportFunction();
	ASSERT_NE(original, nullptr);
	{
		// While the recorder is alive, reports reach it, formatted printf-style.
		phReportRecorder recorder;
		phReport("refused %d of %s", 9, "vertices");
		ASSERT_EQ(recorder.count(), 1u);
		EXPECT_EQ(phReportRecorder::messages()[0], "refused 9 of vertices");
	}
	// When the recorder leaves scope, the previously installed function must be restored.
	EXPECT_EQ(phGetReportFunction(), original);

	phReportRecorder recorder;
	// Setting null brings back the default rather than leaving no function. The recorder created
	// above therefore sees nothing, and the message goes to stderr.
	phSetReportFunction(nullptr);
	EXPECT_EQ(phGetReportFunction(), original);
	testing::internal::CaptureStderr();
	phReport("to stderr");
	EXPECT_NE(testing::internal::GetCapturedStderr().find("to stderr"), std::string::npos);
	EXPECT_EQ(recorder.count(), 0u);
}

TEST(phSettingsDeathTest, AssertionsStayOnInEveryBuild)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// The volatile read makes the compiler evaluate the condition at run time, so it cannot fold
	// the assertion away.
	volatile int zero = 0;
	EXPECT_DEATH(phAssert(zero == 1), "zero == 1");
}
}
