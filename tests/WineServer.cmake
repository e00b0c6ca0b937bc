# The server of the Wine prefix PREFIX for the tests that require FIXTURE:
# a setup test starts it and a cleanup test ends it, so it stays up from the
# first of those tests to the last.
function(add_wine_server_fixture fixture prefix)
  set(tool ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/tools/wine-server)
  add_test(NAME ${fixture}_starts COMMAND ${tool} start ${prefix})
  add_test(NAME ${fixture}_ends COMMAND ${tool} stop ${prefix})
  set_tests_properties(${fixture}_starts PROPERTIES FIXTURES_SETUP ${fixture} TIMEOUT 300)
  set_tests_properties(${fixture}_ends PROPERTIES FIXTURES_CLEANUP ${fixture} TIMEOUT 60)
endfunction()
