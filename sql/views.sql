-- The views of the devices table for administrators' own tools (Excel through ODBC, a BI tool,
-- the mariadb client) and for inventario-informe. They use window functions, so they need
-- MariaDB 10.2 or MySQL 8.0 or later. Load them after sql/schema.sql (or sql/upgrade.sql), into
-- the same database, as an account that may create views; loading them again replaces them:
--   mariadb -u root -p inventario < sql/views.sql
--
-- A machine is its computersystem_name, compared as the table's collation compares it (letter
-- case aside, as Windows compares computer names). Runs are ordered by created_at, then id.

-- One row per machine: its latest run, the number of its runs and the dates of its first and
-- latest run.
CREATE OR REPLACE VIEW devices_latest AS
SELECT id, computersystem_name, computersystem_manufacturer, computersystem_model, cpu_name,
       total_memory, memories_sizes, total_disk, sizes_string, computersystem_username,
       user_name, computersystem_systemtype, runs, first_run_at, created_at AS last_run_at
FROM (
  SELECT devices.*,
         ROW_NUMBER() OVER (PARTITION BY computersystem_name
                            ORDER BY created_at DESC, id DESC) AS run_from_end,
         COUNT(*) OVER (PARTITION BY computersystem_name) AS runs,
         MIN(created_at) OVER (PARTITION BY computersystem_name) AS first_run_at
  FROM devices
) AS numbered
WHERE run_from_end = 1;

-- One row per run and field whose value differs from the previous run of the same machine, for
-- the fields total_memory, total_disk, cpu_name and computersystem_model: the old and new value
-- and the dates of both runs. Values are compared byte for byte, so "16 GB" to "16 gb" counts.
CREATE OR REPLACE VIEW devices_changes AS
SELECT runs.id, runs.computersystem_name, fields.field,
       CASE fields.field
         WHEN 'total_memory' THEN runs.previous_total_memory
         WHEN 'total_disk' THEN runs.previous_total_disk
         WHEN 'cpu_name' THEN runs.previous_cpu_name
         ELSE runs.previous_computersystem_model
       END AS old_value,
       CASE fields.field
         WHEN 'total_memory' THEN runs.total_memory
         WHEN 'total_disk' THEN runs.total_disk
         WHEN 'cpu_name' THEN runs.cpu_name
         ELSE runs.computersystem_model
       END AS new_value,
       runs.previous_created_at AS old_created_at, runs.created_at AS new_created_at
FROM (
  SELECT id, computersystem_name, created_at, total_memory, total_disk, cpu_name,
         computersystem_model,
         LAG(created_at) OVER by_machine AS previous_created_at,
         LAG(total_memory) OVER by_machine AS previous_total_memory,
         LAG(total_disk) OVER by_machine AS previous_total_disk,
         LAG(cpu_name) OVER by_machine AS previous_cpu_name,
         LAG(computersystem_model) OVER by_machine AS previous_computersystem_model
  FROM devices
  WINDOW by_machine AS (PARTITION BY computersystem_name ORDER BY created_at, id)
) AS runs
JOIN (SELECT 'total_memory' AS field UNION ALL SELECT 'total_disk'
      UNION ALL SELECT 'cpu_name' UNION ALL SELECT 'computersystem_model') AS fields
  ON CASE fields.field
       WHEN 'total_memory'
         THEN CAST(runs.total_memory AS BINARY) <> CAST(runs.previous_total_memory AS BINARY)
       WHEN 'total_disk'
         THEN CAST(runs.total_disk AS BINARY) <> CAST(runs.previous_total_disk AS BINARY)
       WHEN 'cpu_name'
         THEN CAST(runs.cpu_name AS BINARY) <> CAST(runs.previous_cpu_name AS BINARY)
       ELSE CAST(runs.computersystem_model AS BINARY)
              <> CAST(runs.previous_computersystem_model AS BINARY)
     END
WHERE runs.previous_created_at IS NOT NULL;
