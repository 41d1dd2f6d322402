-- The views of the devices table for administrators' own tools (Excel through ODBC, a BI tool,
-- the mariadb client) and for inventario-informe. They use window functions, so they need
-- MariaDB 10.2 or MySQL 8.0 or later. Load them after sql/schema.sql (or sql/upgrade.sql), into
-- the same database, as an account that may create views; loading them again replaces them. An
-- account other than root needs CREATE VIEW, DROP (to replace a view) and SELECT on the database:
--   mariadb -u root -p inventario < sql/views.sql
--
-- A machine is its computersystem_name, compared as the table's collation compares it (letter
-- case aside, as Windows compares computer names). Runs are ordered by created_at, then id.

-- One row per machine: its latest run, the number of its runs and the dates of its first and
-- latest run. One grouping of the table finds each machine's latest (created_at, id) as one
-- sortable text, whose id then fetches the whole row: the cost grows with the rows, not with the
-- runs per machine, as window functions over each machine's runs would.
CREATE OR REPLACE VIEW devices_latest AS
SELECT devices.id, devices.computersystem_name, devices.computersystem_manufacturer,
       devices.computersystem_model, devices.cpu_name, devices.total_memory,
       devices.memories_sizes, devices.total_disk, devices.sizes_string,
       devices.computersystem_username, devices.user_name, devices.computersystem_systemtype,
       machines.runs, machines.first_run_at, devices.created_at AS last_run_at
FROM (
  SELECT CAST(SUBSTRING(MAX(CONCAT(DATE_FORMAT(created_at, '%Y%m%d%H%i%s'), LPAD(id, 20, '0'))),
                        15) AS UNSIGNED) AS latest_id,
         COUNT(*) AS runs, MIN(created_at) AS first_run_at
  FROM devices
  GROUP BY computersystem_name
) AS machines
JOIN devices ON devices.id = machines.latest_id;

-- One row per run and field whose value differs from the previous run of the same machine, for
-- the fields total_memory, total_disk, cpu_name, computersystem_model and
-- computersystem_username: the old and new value and the dates of both runs. Values are compared
-- byte for byte, so "16 GB" to "16 gb" counts.
-- STRAIGHT_JOIN keeps the joins in the order written: each pair of runs, its two rows by id, then
-- the five fields, rather than every pair once per field.
CREATE OR REPLACE VIEW devices_changes AS
SELECT runs.id, runs.computersystem_name, fields.field,
       CASE fields.field
         WHEN 'total_memory' THEN previous.total_memory
         WHEN 'total_disk' THEN previous.total_disk
         WHEN 'cpu_name' THEN previous.cpu_name
         WHEN 'computersystem_model' THEN previous.computersystem_model
         ELSE previous.computersystem_username
       END AS old_value,
       CASE fields.field
         WHEN 'total_memory' THEN runs.total_memory
         WHEN 'total_disk' THEN runs.total_disk
         WHEN 'cpu_name' THEN runs.cpu_name
         WHEN 'computersystem_model' THEN runs.computersystem_model
         ELSE runs.computersystem_username
       END AS new_value,
       previous.created_at AS old_created_at, runs.created_at AS new_created_at
FROM (
  SELECT id, LAG(id) OVER (PARTITION BY computersystem_name ORDER BY created_at, id) AS previous_id
  FROM devices
) AS pairs
STRAIGHT_JOIN devices AS runs ON runs.id = pairs.id
STRAIGHT_JOIN devices AS previous ON previous.id = pairs.previous_id
STRAIGHT_JOIN (SELECT 'total_memory' AS field UNION ALL SELECT 'total_disk'
      UNION ALL SELECT 'cpu_name' UNION ALL SELECT 'computersystem_model'
      UNION ALL SELECT 'computersystem_username') AS fields
  ON CASE fields.field
       WHEN 'total_memory'
         THEN CAST(runs.total_memory AS BINARY) <> CAST(previous.total_memory AS BINARY)
       WHEN 'total_disk'
         THEN CAST(runs.total_disk AS BINARY) <> CAST(previous.total_disk AS BINARY)
       WHEN 'cpu_name'
         THEN CAST(runs.cpu_name AS BINARY) <> CAST(previous.cpu_name AS BINARY)
       WHEN 'computersystem_model'
         THEN CAST(runs.computersystem_model AS BINARY)
                <> CAST(previous.computersystem_model AS BINARY)
       ELSE CAST(runs.computersystem_username AS BINARY)
              <> CAST(previous.computersystem_username AS BINARY)
     END;
