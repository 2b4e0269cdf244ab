# Builds the VST3 plug-in wrapper from a patched copy of the installed juce_audio_plugin_client
# module; every other module, and the rest of this one, stay the installed JUCE's.
#
# Include after find_package(JUCE). The copy lives in the build folder and is made again only
# when the patch or the installed wrapper changes. Needs the patch tool (scripts/setup.sh).

get_target_property(veltrane_juce_modules juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(veltrane_client_source "${veltrane_juce_modules}/juce_audio_plugin_client")
set(veltrane_client_patch "${CMAKE_CURRENT_LIST_DIR}/juce/vst3-wrapper.patch")
set(veltrane_client_copy "${CMAKE_BINARY_DIR}/juce-patched/juce_audio_plugin_client")
set(veltrane_client_stamp "${CMAKE_BINARY_DIR}/juce-patched/stamp")

file(MD5 "${veltrane_client_patch}" patch_hash)
file(MD5 "${veltrane_client_source}/VST3/juce_VST3_Wrapper.cpp" wrapper_hash)
set(wanted_stamp "${patch_hash} ${wrapper_hash}")

set(current_stamp "")
if(EXISTS "${veltrane_client_stamp}")
    file(READ "${veltrane_client_stamp}" current_stamp)
endif()

if(NOT current_stamp STREQUAL wanted_stamp)
    find_program(VELTRANE_PATCH_PROGRAM patch REQUIRED)
    file(REMOVE_RECURSE "${CMAKE_BINARY_DIR}/juce-patched")
    file(COPY "${veltrane_client_source}" DESTINATION "${CMAKE_BINARY_DIR}/juce-patched")

    # The installed wrapper has CRLF line ends; the patch is kept with plain ones.
    set(wrapper "${veltrane_client_copy}/VST3/juce_VST3_Wrapper.cpp")
    file(READ "${wrapper}" text)
    string(REPLACE "\r\n" "\n" text "${text}")
    file(WRITE "${wrapper}" "${text}")

    execute_process(
        COMMAND "${VELTRANE_PATCH_PROGRAM}" -p1 --batch --forward -i "${veltrane_client_patch}"
        WORKING_DIRECTORY "${veltrane_client_copy}"
        RESULT_VARIABLE patch_result
        OUTPUT_VARIABLE patch_output
        ERROR_VARIABLE patch_output)
    if(NOT patch_result EQUAL 0)
        file(REMOVE_RECURSE "${CMAKE_BINARY_DIR}/juce-patched")
        message(FATAL_ERROR "The VST3 wrapper patch does not apply to ${veltrane_client_source}:\n${patch_output}")
    endif()

    file(WRITE "${veltrane_client_stamp}" "${wanted_stamp}")
endif()

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${veltrane_client_patch}" "${veltrane_client_source}/VST3/juce_VST3_Wrapper.cpp")

# The wrapper target compiles the copy's translation unit, which includes the patched wrapper.
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY
    INTERFACE_SOURCES "${veltrane_client_copy}/juce_audio_plugin_client_VST3.cpp")
