# Builds the VST3 and LV2 plug-in wrappers from a patched copy of the installed
# juce_audio_plugin_client module; every other module, and the rest of this one, stay the
# installed JUCE's.
#
# Include after find_package(JUCE). The copy lives in the build folder and is made again only
# when a patch or a patched wrapper file changes. Needs the patch tool (scripts/setup.sh).

get_target_property(veltrane_juce_modules juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(veltrane_client_source "${veltrane_juce_modules}/juce_audio_plugin_client")
set(veltrane_client_copy "${CMAKE_BINARY_DIR}/juce-patched/juce_audio_plugin_client")
set(veltrane_client_stamp "${CMAKE_BINARY_DIR}/juce-patched/stamp")

# Each wrapper: its format, its patch, the file the patch changes and the translation unit the
# format's wrapper target compiles.
set(veltrane_client_formats VST3 LV2)
set(veltrane_client_VST3_patch "${CMAKE_CURRENT_LIST_DIR}/juce/vst3-wrapper.patch")
set(veltrane_client_VST3_file "VST3/juce_VST3_Wrapper.cpp")
set(veltrane_client_VST3_unit "juce_audio_plugin_client_VST3.cpp")
set(veltrane_client_LV2_patch "${CMAKE_CURRENT_LIST_DIR}/juce/lv2-wrapper.patch")
set(veltrane_client_LV2_file "LV2/juce_LV2_Client.cpp")
set(veltrane_client_LV2_unit "juce_audio_plugin_client_LV2.cpp")

set(wanted_stamp "")
foreach(format IN LISTS veltrane_client_formats)
    file(MD5 "${veltrane_client_${format}_patch}" patch_hash)
    file(MD5 "${veltrane_client_source}/${veltrane_client_${format}_file}" wrapper_hash)
    string(APPEND wanted_stamp "${format} ${patch_hash} ${wrapper_hash}\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        "${veltrane_client_${format}_patch}" "${veltrane_client_source}/${veltrane_client_${format}_file}")
endforeach()

set(current_stamp "")
if(EXISTS "${veltrane_client_stamp}")
    file(READ "${veltrane_client_stamp}" current_stamp)
endif()

if(NOT current_stamp STREQUAL wanted_stamp)
    find_program(VELTRANE_PATCH_PROGRAM patch REQUIRED)
    file(REMOVE_RECURSE "${CMAKE_BINARY_DIR}/juce-patched")
    file(COPY "${veltrane_client_source}" DESTINATION "${CMAKE_BINARY_DIR}/juce-patched")

    foreach(format IN LISTS veltrane_client_formats)
        # The installed wrappers have CRLF line ends; the patches are kept with plain ones.
        set(wrapper "${veltrane_client_copy}/${veltrane_client_${format}_file}")
        file(READ "${wrapper}" text)
        string(REPLACE "\r\n" "\n" text "${text}")
        file(WRITE "${wrapper}" "${text}")

        execute_process(
            COMMAND "${VELTRANE_PATCH_PROGRAM}" -p1 --batch --forward -i "${veltrane_client_${format}_patch}"
            WORKING_DIRECTORY "${veltrane_client_copy}"
            RESULT_VARIABLE patch_result
            OUTPUT_VARIABLE patch_output
            ERROR_VARIABLE patch_output)
        if(NOT patch_result EQUAL 0)
            file(REMOVE_RECURSE "${CMAKE_BINARY_DIR}/juce-patched")
            message(FATAL_ERROR "The ${format} wrapper patch does not apply to ${veltrane_client_source}:\n${patch_output}")
        endif()
    endforeach()

    file(WRITE "${veltrane_client_stamp}" "${wanted_stamp}")
endif()

# Each wrapper target compiles the copy's translation unit, which includes the patched wrapper.
foreach(format IN LISTS veltrane_client_formats)
    set_property(TARGET juce_audio_plugin_client_${format} PROPERTY
        INTERFACE_SOURCES "${veltrane_client_copy}/${veltrane_client_${format}_unit}")
endforeach()
