#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/page_api.hpp"
#include "hostkit/page_scripts.hpp"

namespace {

TEST(PluginPageScripts, AreTheFivePluginScriptsInTheirOrder) {
  auto scripts = hostkit::plugin_page_scripts();
  const std::string_view properties[] = {"dialog", "globalShortcut", "notification", "positioner",
                                         "shell"};
  ASSERT_EQ(scripts.size(), std::size(properties));
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    auto definition = "Object.defineProperty(api, \"" + std::string(properties[i]) + "\"";
    EXPECT_NE(scripts[i].find(definition), std::string_view::npos) << properties[i];
    // The whole file is embedded, up to its closing line.
    EXPECT_TRUE(scripts[i].ends_with("})();\n")) << properties[i];
  }
}

TEST(PageApiScript, CarriesTheInvokeKeyAsAScriptString) {
  const std::string_view placeholder = "__HOSTKIT_INVOKE_KEY__";
  auto template_text = hostkit::core::PAGE_API_TEMPLATE[0];
  ASSERT_NE(template_text.find(placeholder), std::string_view::npos);
  EXPECT_EQ(template_text.find(placeholder, template_text.find(placeholder) + 1),
            std::string_view::npos);

  // Z85 keys hold characters that are special in scripts; a quote and a backslash too here.
  auto script = hostkit::core::render_page_api_script("a.-:+=^!/*?&<>()[]{}@%$#\"\\z");
  const std::string_view literal = R"("a.-:+=^!/*?&<>()[]{}@%$#\"\\z")";
  EXPECT_NE(script.find("const invokeKey = " + std::string(literal) + ";"), std::string::npos);
  // Nothing else of the template changes.
  EXPECT_EQ(script.find(placeholder), std::string::npos);
  EXPECT_EQ(script.size(), template_text.size() - placeholder.size() + literal.size());
}

}  // namespace
